// Answers subset-sum questions for the reference test: one JSON object per input line,
// {"capacity": C, "groups": [[w, ...], ...]}, one line per answer,
// {"subset_sum": the largest sum of any items, "multiple_choice": the largest sum of at most one
// item per group}, both not above C.

#include "rectangle/multiplechoicesubsetsum/dynamic_programming_bellman_word_ram.hpp"
#include "rectangle/subsetsum/dynamic_programming_bellman_word_ram.hpp"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

int main()
{
    for (std::string line; std::getline(std::cin, line);) {
        const nlohmann::json question = nlohmann::json::parse(line);
        const std::int64_t capacity = question.at("capacity").get<std::int64_t>();
        subsetsum::InstanceBuilder subset_sum;
        multiplechoicesubsetsum::InstanceBuilder multiple_choice;
        subset_sum.set_capacity(capacity);
        multiple_choice.set_capacity(capacity);
        std::int64_t group_id = 0;
        for (const nlohmann::json& group : question.at("groups")) {
            for (const nlohmann::json& weight : group) {
                subset_sum.add_item(weight.get<std::int64_t>());
                multiple_choice.add_item(group_id, weight.get<std::int64_t>());
            }
            ++group_id;
        }
        subsetsum::Parameters subset_sum_parameters;
        subset_sum_parameters.verbosity_level = 0;
        multiplechoicesubsetsum::Parameters multiple_choice_parameters;
        multiple_choice_parameters.verbosity_level = 0;
        const subsetsum::Instance subset_sum_instance = subset_sum.build();
        const multiplechoicesubsetsum::Instance multiple_choice_instance = multiple_choice.build();
        const nlohmann::json answer = {
            {"subset_sum",
             subsetsum::dynamic_programming_bellman_word_ram(subset_sum_instance, subset_sum_parameters).value},
            {"multiple_choice",
             multiplechoicesubsetsum::dynamic_programming_bellman_word_ram(multiple_choice_instance,
                                                                           multiple_choice_parameters)
                 .value}};
        std::cout << answer.dump() << std::endl;
    }
    return 0;
}

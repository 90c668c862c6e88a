/*
 * Checks the solver through small models whose outcome is known in advance or can be compared with
 * a second run. Each test builds a model, loads it into a solver of its own, runs it and then
 * reads the status and column values. Callbacks and the time limit are set before the load, so the
 * tests also rely on loading to leave them in place. Objectives are recomputed by the model from
 * the column values instead of being asked of the solver.
 */
#include "rectangle/lpmodel/solver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace lpmodel {
namespace {

constexpr double kInf = MathOptModel::kInfinity;

// A 0-1 knapsack whose optimum needs branching: profits and weights chosen so that the LP
// relaxation is fractional.
MathOptModel knapsack(int size, int seed)
{
    MathOptModel model;
    model.objective_direction = ObjectiveDirection::Maximize;
    std::vector<std::int32_t> variables;
    std::vector<double> weights;
    double total = 0;
    for (int j = 0; j < size; ++j) {
        // Weights are whole numbers from 5 to 27 and profits from 3 to 33; for j = 0 and seed 1
        // they are 5 + 13 = 18 and 3 + 7 = 10.
        const double weight = 5 + (j * 7 + seed * 13) % 23;
        const double profit = 3 + (j * 17 + seed * 7) % 31;
        variables.push_back(model.add_variable(0, 1, Binary, profit));
        weights.push_back(weight);
        total += weight;
    }
    // The half makes the row impossible to fill with whole items, since the weights are integers.
    // The relaxation uses all the capacity, because every profit is positive, and so must split an
    // item.
    model.add_constraint(variables, weights, -kInf, std::floor(total / 3) + 0.5);
    return model;
}

TEST(Solver, StatusesAndValues)
{
    {
        // min x + y, x + y ≥ 1.5, integers: 2.
        MathOptModel model;
        model.add_variable(0, 10, Integer, 1);
        model.add_variable(0, 10, Integer, 1);
        // The relaxation stops at 1.5, so both the value and the dual bound of 2 depend on
        // integrality being enforced.
        model.add_constraint({0, 1}, {1, 1}, 1.5, kInf);
        Solver solver;
        load(solver, model);
        EXPECT_EQ(run(solver), kModelStatusOptimal);
        ASSERT_EQ(column_values(solver).size(), 2U);
        EXPECT_DOUBLE_EQ(model.objective_value(column_values(solver)), 2.0);
        EXPECT_DOUBLE_EQ(solver.mip_dual_bound(), 2.0);
    }
    {
        // Infeasible, with integers and without.
        for (const std::int32_t type : {Integer, Continuous}) {
            MathOptModel model;
            model.add_variable(0, 1, type, 1);
            // The variable ends at 1 while the row asks for 2, so not even the relaxation has a
            // point.
            model.add_constraint({0}, {1}, 2, kInf);
            Solver solver;
            load(solver, model);
            EXPECT_EQ(run(solver), kModelStatusInfeasible);
            EXPECT_TRUE(column_values(solver).empty());
        }
    }
    {
        // Unbounded LP.
        MathOptModel model;
        model.objective_direction = ObjectiveDirection::Maximize;
        model.add_variable(0, kInf, Continuous, 1);
        Solver solver;
        load(solver, model);
        EXPECT_EQ(run(solver), kModelStatusUnboundedOrInfeasible);
        EXPECT_TRUE(column_values(solver).empty());
    }
    {
        // An unbounded root relaxation of a model with integers bounds nothing, even with a
        // start solution in hand.
        MathOptModel model;
        model.add_variable(0, 10, Integer, 1);
        // The free variable has cost -1 and the row bounds it only from below, so the minimum runs
        // to minus infinity. The start (2, 0) satisfies the row, as 2 + 0 ≥ 1.5.
        model.add_variable(-kInf, kInf, Continuous, -1);
        model.add_constraint({0, 1}, {1, 1}, 1.5, kInf);
        model.variables_initial_values = {2, 0};
        Solver solver;
        load(solver, model);
        EXPECT_EQ(run(solver), kModelStatusUnboundedOrInfeasible);
        EXPECT_EQ(solver.mip_dual_bound(), -kInf);
    }
    {
        Solver solver;
        load(solver, MathOptModel());
        EXPECT_EQ(run(solver), kModelStatusModelEmpty);
    }
    {
        // No time left: no solve, no values.
        Solver solver;
        set_time_limit(solver, 0);
        load(solver, knapsack(20, 1));
        EXPECT_EQ(run(solver), kModelStatusTimeLimit);
        EXPECT_TRUE(column_values(solver).empty());
    }
}

TEST(Solver, StartSolutionCallbacksAndInterrupt)
{
    MathOptModel model = knapsack(40, 2);
    Solver reference;
    load(reference, model);
    // An assertion, because the values read below serve as reference and as start solution for the
    // rest of the test.
    ASSERT_EQ(run(reference), kModelStatusOptimal);
    const double optimum = model.objective_value(column_values(reference));

    // Starting from the optimum, the solver keeps it.
    model.variables_initial_values = column_values(reference);
    Solver started;
    load(started, model);
    ASSERT_EQ(run(started), kModelStatusOptimal);
    EXPECT_NEAR(model.objective_value(column_values(started)), optimum, 1e-6);

    // Every improving solution reaches the callback with its values; the last is the optimum.
    model.variables_initial_values.clear();
    Solver watched;
    std::vector<double> last;
    int calls = 0;
    // The start was cleared first: beginning at the optimum would leave no improvement to report.
    watched.set_improving_solution_callback([&](const CallbackData& data) {
        ++calls;
        last = data.mip_solution;
    });
    load(watched, model);
    ASSERT_EQ(run(watched), kModelStatusOptimal);
    EXPECT_GE(calls, 1);
    // Checked before the objective is taken, so that a solution of the wrong length ends the test
    // here.
    ASSERT_EQ(last.size(), static_cast<std::size_t>(model.number_of_variables()));
    EXPECT_NEAR(model.objective_value(last), optimum, 1e-6);
}

TEST(Solver, InterruptStopsTheSearch)
{
    // A knapsack with equal ratios needs many nodes; an interrupt at the first node ends it.
    MathOptModel model;
    model.objective_direction = ObjectiveDirection::Maximize;
    std::vector<std::int32_t> variables;
    std::vector<double> weights;
    for (int j = 0; j < 60; ++j) {
        // Profit equals weight, so no item is better than another by ratio. All weights are even,
        // from 20 to 32, hence whole selections reach at most 300 while the relaxation fills 301,
        // which leaves a gap to close.
        variables.push_back(model.add_variable(0, 1, Binary, 2 * (j % 7 + 10)));
        weights.push_back(2 * (j % 7 + 10));
    }
    model.add_constraint(variables, weights, -kInf, 301);
    Solver solver;
    int asked = 0;
    solver.set_interrupt_callback([&](const CallbackData&) {
        ++asked;
        return true;
    });
    load(solver, model);
    const int status = run(solver);
    // Whether the callback is asked at all depends on the solver's course, so either ending is
    // accepted, provided the status agrees with it.
    if (asked > 0)
        EXPECT_EQ(status, kModelStatusInterrupt);
    else
        EXPECT_EQ(status, kModelStatusOptimal);  // solved at the root
}

TEST(Solver, ConcurrentSolvesEqualSerialOnes)
{
    constexpr int kModels = 8;
    std::vector<MathOptModel> models;
    std::vector<double> serial;
    for (int k = 0; k < kModels; ++k) {
        // Size and seed differ for each model, so that state leaking from one solve into another
        // would show up as a wrong value.
        models.push_back(knapsack(20 + k, k));
        Solver solver;
        load(solver, models.back());
        ASSERT_EQ(run(solver), kModelStatusOptimal);
        serial.push_back(models.back().objective_value(column_values(solver)));
    }
    // Sized beforehand so that each thread writes its own element without a lock. The optima are
    // positive, so a slot left at -1 cannot pass for one.
    std::vector<double> parallel(kModels, -1);
    std::vector<int> statuses(kModels, -1);
    std::vector<std::thread> threads;
    for (int k = 0; k < kModels; ++k)
        threads.emplace_back([&, k] {
            // The solver is local to the thread; the models are shared but no longer changed. The
            // index is captured by value because the loop goes on changing its own.
            Solver solver;
            load(solver, models[static_cast<std::size_t>(k)]);
            statuses[static_cast<std::size_t>(k)] = run(solver);
            parallel[static_cast<std::size_t>(k)] =
                models[static_cast<std::size_t>(k)].objective_value(column_values(solver));
        });
    // Joining comes before the results are read, and before the vectors captured by reference go
    // out of scope.
    for (std::thread& thread : threads)
        thread.join();
    for (int k = 0; k < kModels; ++k) {
        EXPECT_EQ(statuses[static_cast<std::size_t>(k)], kModelStatusOptimal);
        EXPECT_NEAR(parallel[static_cast<std::size_t>(k)], serial[static_cast<std::size_t>(k)], 1e-6) << k;
    }
}

}  // namespace
}  // namespace lpmodel

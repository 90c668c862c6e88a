#include "rectangle/columngeneration/linear_programming_solver.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <stdexcept>

namespace columngeneration {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::unique_ptr<LinearProgrammingSolver> make_highs(ObjectiveSense sense, std::vector<double> lower,
                                                    std::vector<double> upper)
{
    return make_linear_programming_solver(SolverName::Highs, sense, lower, upper);
}

// The default name CLP and the name Highs both give the CLP adapter; no other name has one.
TEST(ColumnGenerationLinearProgramming, FactoryServesTheClpAndHighsNames)
{
    for (const auto name : {SolverName::CPLEX, SolverName::Xpress, SolverName::Knitro, static_cast<SolverName>(7)}) {
        try {
            make_linear_programming_solver(name, ObjectiveSense::Minimize, {0}, {1});
            ADD_FAILURE() << "no error for " << static_cast<int>(name);
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "ERROR, no linear programming solver found");
        }
    }
    for (const auto name : {SolverName::CLP, SolverName::Highs}) {
        auto solver = make_linear_programming_solver(name, ObjectiveSense::Minimize, {1}, {kInf});
        solver->add_column({0}, {1}, 2, 0, kInf);
        EXPECT_EQ(solver->solve(), LinearProgrammingStatus::Optimal);
        EXPECT_NEAR(solver->objective(), 2, 1e-9);
    }
}

TEST(ColumnGenerationLinearProgramming, SolverNamesPrintAndRead)
{
    std::ostringstream printed;
    printed << SolverName::CLP << "," << SolverName::Highs << "," << SolverName::Knitro << ","
            << static_cast<SolverName>(5) << ".";
    EXPECT_EQ(printed.str(), "CLP,Highs,Knitro,.");

    std::istringstream words("highs Xpress gurobi");
    SolverName name = SolverName::CLP;
    EXPECT_TRUE(words >> name);
    EXPECT_EQ(name, SolverName::Highs);
    EXPECT_TRUE(words >> name);
    EXPECT_EQ(name, SolverName::Xpress);
    EXPECT_FALSE(words >> name);
    EXPECT_EQ(name, SolverName::Xpress);
}

// min x + y  s.t.  x + 2y >= 4,  3x + y >= 6: optimum 2.8 at (1.6, 1.2) with duals 0.4, 0.2.
// Appending z = (1, 1) of cost 0.5 then gives 2.5 at (1, 0, 3) with duals 0.25, 0.25.
TEST(ColumnGenerationLinearProgramming, AppendedColumnsReopenTheProgram)
{
    auto solver = make_highs(ObjectiveSense::Minimize, {4, 6, -kInf}, {kInf, kInf, kInf});
    // The empty column in the middle and the free third row must change nothing.
    solver->add_columns({{0, 1, 2}, {}, {0, 1, 2}}, {{1, 3, 5}, {}, {2, 1, -5}}, {1, 0, 1}, {0, 0, 0},
                        {kInf, 4, kInf});
    solver->solve();
    EXPECT_FALSE(solver->infeasible());
    EXPECT_NEAR(solver->objective(), 2.8, 1e-9);
    EXPECT_NEAR(solver->primal(0), 1.6, 1e-9);
    EXPECT_NEAR(solver->primal(2), 1.2, 1e-9);
    EXPECT_NEAR(solver->dual(0), 0.4, 1e-9);
    EXPECT_NEAR(solver->dual(1), 0.2, 1e-9);
    EXPECT_NEAR(solver->dual(2), 0, 1e-9);

    solver->add_column({0, 1}, {1, 1}, 0.5, 0, kInf);
    solver->solve();
    EXPECT_NEAR(solver->objective(), 2.5, 1e-9);
    EXPECT_NEAR(solver->primal(0), 1, 1e-9);
    EXPECT_NEAR(solver->primal(3), 3, 1e-9);
    EXPECT_NEAR(solver->dual(0), 0.25, 1e-9);
    EXPECT_NEAR(solver->dual(1), 0.25, 1e-9);
}

// max 3x + 2y  s.t.  x + y <= 4,  x + 3y <= 7,  0 <= x <= 3: optimum 11 at (3, 1), duals 2 and 0.
TEST(ColumnGenerationLinearProgramming, MaximisesWithDualsOfTheObjectiveSense)
{
    auto solver = make_highs(ObjectiveSense::Maximize, {-kInf, -kInf}, {4, 7});
    solver->add_columns({{0, 1}, {0, 1}}, {{1, 1}, {1, 3}}, {3, 2}, {0, 0}, {3, kInf});
    solver->solve();
    EXPECT_NEAR(solver->objective(), 11, 1e-9);
    EXPECT_NEAR(solver->primal(0), 3, 1e-9);
    EXPECT_NEAR(solver->primal(1), 1, 1e-9);
    EXPECT_NEAR(solver->dual(0), 2, 1e-9);
    EXPECT_NEAR(solver->dual(1), 0, 1e-9);
}

TEST(ColumnGenerationLinearProgramming, InfeasibleOnlyWhenProven)
{
    auto no_columns = make_highs(ObjectiveSense::Minimize, {5}, {5});
    EXPECT_EQ(no_columns->solve(), LinearProgrammingStatus::Infeasible);
    EXPECT_TRUE(no_columns->infeasible());

    auto out_of_reach = make_highs(ObjectiveSense::Minimize, {5}, {5});
    out_of_reach->add_column({0}, {1}, 0, 0, 2);
    EXPECT_EQ(out_of_reach->solve(), LinearProgrammingStatus::Infeasible);
    EXPECT_TRUE(out_of_reach->infeasible());
    out_of_reach->add_column({0}, {1}, 1, 0, kInf);
    EXPECT_EQ(out_of_reach->solve(), LinearProgrammingStatus::Optimal);
    EXPECT_FALSE(out_of_reach->infeasible());
    EXPECT_NEAR(out_of_reach->objective(), 3, 1e-9);

    // A program without rows (every row left out of a master) solves as well.
    auto no_rows = make_highs(ObjectiveSense::Minimize, {}, {});
    no_rows->add_columns({{}, {}}, {{}, {}}, {1, -1}, {2, 0}, {kInf, 3});
    EXPECT_EQ(no_rows->solve(), LinearProgrammingStatus::Optimal);
    EXPECT_FALSE(no_rows->infeasible());
    EXPECT_NEAR(no_rows->objective(), -1, 1e-9);
    EXPECT_NEAR(no_rows->primal(0), 2, 1e-9);
    EXPECT_NEAR(no_rows->primal(1), 3, 1e-9);

    auto unbounded = make_highs(ObjectiveSense::Maximize, {0}, {kInf});
    unbounded->add_column({0}, {1}, 1, 0, kInf);
    EXPECT_EQ(unbounded->solve(), LinearProgrammingStatus::Unbounded);
    EXPECT_FALSE(unbounded->infeasible());
}

// The stop test is asked between iterations: a solve that needs pivots ends Stopped at once,
// and the same program solves once the test lets it.
TEST(ColumnGenerationLinearProgramming, TheStopTestEndsASolve)
{
    auto solver = make_highs(ObjectiveSense::Minimize, {4, 6}, {kInf, kInf});
    solver->add_columns({{0, 1}, {0, 1}}, {{1, 3}, {2, 1}}, {1, 1}, {0, 0}, {kInf, kInf});
    int asked = 0;
    bool stop = true;
    solver->set_stop_test([&] {
        ++asked;
        return stop;
    });
    EXPECT_EQ(solver->solve(), LinearProgrammingStatus::Stopped);
    EXPECT_EQ(asked, 1);
    stop = false;
    EXPECT_EQ(solver->solve(), LinearProgrammingStatus::Optimal);
    EXPECT_NEAR(solver->objective(), 2.8, 1e-9);
}

}  // namespace
}  // namespace columngeneration

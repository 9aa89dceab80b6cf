#pragma once

#include <string>

namespace qmc::bench {

struct StormReport
{
    double setupSeconds = 0;
    double stormSeconds = 0;
    std::size_t errors = 0;
    std::size_t results = 0;
    std::size_t answers = 0;
    bool everyRowOnce = false;
    std::string firstError;
};

// 500 students sign in, load one exam of 50 questions, and submit their result and 50 answers
// over `connections` keep-alive connections. Accounts, exam and assignments are made first.
StormReport runExamStorm(unsigned short port, const std::string &anonKey, const std::string &adminToken, int students,
    int questions, int connections);

} // namespace qmc::bench

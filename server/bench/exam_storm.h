#pragma once

#include <string>
#include <vector>

namespace qmc::bench {

// Latencies of one step of the storm, one sample per student (milliseconds).
struct StepTimes
{
    std::vector<double> samples;
    std::string summary() const; // "p50 … ms  p99 … ms"
};

struct StormReport
{
    double setupSeconds = 0;
    double stormSeconds = 0;
    std::size_t errors = 0;
    std::size_t results = 0;
    std::size_t answers = 0;
    bool everyRowOnce = false;
    std::string firstError;
    StepTimes signIn; // password sign-in
    StepTimes load; // the exam row and its questions
    StepTimes submit; // the result and the answers
};

// 500 students sign in, load one exam of 50 questions, and submit their result and 50 answers
// over `connections` keep-alive connections. Accounts, exam and assignments are made first.
StormReport runExamStorm(unsigned short port, const std::string &anonKey, const std::string &adminToken, int students,
    int questions, int connections);

} // namespace qmc::bench

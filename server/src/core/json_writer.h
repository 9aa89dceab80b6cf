#pragma once

#include <boost/json/value.hpp>

#include <string>

namespace qmc::server {

// Serialises JSON the way PostgreSQL renders it: doubles in their shortest round-trip form
// ("66.66666666666667", "100"), never in Boost.JSON's exponent form ("1E2").
std::string toJsonText(const boost::json::value &value);

} // namespace qmc::server

/*
 * Holds one outgoing plain-text mail: recipient, subject line and body.
 */
#pragma once

#include <string>

namespace qmc::server {

struct MailMessage
{
    std::string to;
    std::string subject;
    std::string textBody;
};

} // namespace qmc::server

#pragma once

#include "mail/mail_message.h"

#include <filesystem>
#include <string>

namespace qmc::server {

// Sends the server's mail: through SMTP (libcurl) when an SMTP URL is configured, otherwise
// into the outbox folder as one RFC 5322 ".eml" file per message, where a person or a test
// reads it. Never logs a message body (it carries codes).
class Mailer
{
public:
    Mailer(std::filesystem::path outboxDir, std::string smtpUrl, std::string from);

    void send(const MailMessage &message);

    // The complete message text as written to the outbox or sent over SMTP.
    std::string render(const MailMessage &message) const;

private:
    void writeToOutbox(const MailMessage &message);
    void sendSmtp(const MailMessage &message);

    std::filesystem::path m_outboxDir;
    std::string m_smtpUrl;
    std::string m_from;
};

} // namespace qmc::server

/*
 * Delivers outgoing mail. render builds the full message text with CRLF line ends. send then
 * either writes that text as a private file into the outbox or uploads it through libcurl's SMTP
 * client, which pulls it via readPayload. Rendering comes first on both paths, so a recipient or
 * subject containing a line break is refused before anything is written or sent.
 */
#include "mail/mailer.h"

#include "core/data_directory.h"
#include "core/random.h"
#include "core/timestamp.h"

#include <curl/curl.h>

#include <cstring>
#include <ctime>
#include <iostream>
#include <stdexcept>

namespace qmc::server {
namespace {

struct UploadSource
{
    const std::string *text = nullptr;
    std::size_t offset = 0;
};

// libcurl pulls the message in chunks of up to size × count bytes. The offset carries over between
// calls, and returning 0 once everything is copied ends the upload.
std::size_t readPayload(char *buffer, std::size_t size, std::size_t count, void *userData)
{
    auto *source = static_cast<UploadSource *>(userData);
    std::size_t room = size * count;
    std::size_t left = source->text->size() - source->offset;
    std::size_t n = std::min(room, left);
    std::memcpy(buffer, source->text->data() + source->offset, n);
    source->offset += n;
    return n;
}

std::string rfc2822Date()
{
    std::time_t now = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&now, &utc);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    return buffer;
}

bool hasLineBreak(const std::string &text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

} // namespace

// An empty sender falls back to a built-in no-reply address.
Mailer::Mailer(std::filesystem::path outboxDir, std::string smtpUrl, std::string from)
    : m_outboxDir(std::move(outboxDir)), m_smtpUrl(std::move(smtpUrl)),
      m_from(from.empty() ? std::string("Quillmoor Classes <no-reply@quillmoor.invalid>") : std::move(from))
{ }

std::string Mailer::render(const MailMessage &message) const
{
    // Header values come from our own code and validated addresses; refuse header injection anyway.
    if (hasLineBreak(message.to) || hasLineBreak(message.subject))
        throw std::invalid_argument("mail header contains a line break");
    std::string text;
    text += "From: " + m_from + "\r\n";
    text += "To: " + message.to + "\r\n";
    text += "Subject: " + message.subject + "\r\n";
    text += "Date: " + rfc2822Date() + "\r\n";
    text += "Message-ID: <" + randomUuid() + "@qmc_server>\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=utf-8\r\n";
    text += "Content-Transfer-Encoding: 8bit\r\n";
    text += "\r\n";
    // Body line ends are normalised to CRLF: "a\nb" and "a\r\nb" both become "a\r\nb", and a lone
    // CR is dropped.
    for (char c : message.textBody) {
        if (c == '\n')
            text += "\r\n";
        else if (c != '\r')
            text += c;
    }
    // The text always ends in CRLF. A body "hi" gets one appended, while an empty body already
    // ends with the blank line after the headers.
    if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n")
        text += "\r\n";
    return text;
}

void Mailer::send(const MailMessage &message)
{
    if (m_smtpUrl.empty())
        writeToOutbox(message);
    else
        sendSmtp(message);
}

void Mailer::writeToOutbox(const MailMessage &message)
{
    // Names sort by time, so the newest file is the last one, and a reader never sees half a file.
    auto name = formatRfc3339(nowUtc());
    // Colons in the RFC 3339 stamp become hyphens, so "12:30:05" turns into "12-30-05" and the
    // file name has no colons.
    for (auto &c : name) {
        if (c == ':')
            c = '-';
    }
    // The random hex suffix keeps apart two mails written with the same timestamp.
    auto path = m_outboxDir / (name + "-" + randomHex(4) + ".eml");
    // Mode 0600 makes the file readable and writable by its owner only.
    writePrivateFile(path, render(message), 0600);
    std::cout << "mail to " << message.to << " (\"" << message.subject << "\") written to the outbox" << std::endl;
}

void Mailer::sendSmtp(const MailMessage &message)
{
    std::string payload = render(message);
    UploadSource source {&payload, 0};
    CURL *curl = curl_easy_init();
    if (!curl)
        throw std::runtime_error("cannot start the SMTP client");
    curl_slist *recipients = curl_slist_append(nullptr, message.to.c_str());
    std::string envelopeFrom = m_from;
    // The envelope sender is the part in angle brackets, so "Name <a@b>" gives "<a@b>". A bare
    // address is used whole.
    if (auto open = envelopeFrom.find('<'); open != std::string::npos)
        envelopeFrom = envelopeFrom.substr(open, envelopeFrom.find('>', open) - open + 1);
    curl_easy_setopt(curl, CURLOPT_URL, m_smtpUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, envelopeFrom.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readPayload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &source);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // CURLUSESSL_TRY uses TLS when the server offers it and continues unencrypted otherwise. The
    // whole transfer is limited to 30 seconds.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    CURLcode result = curl_easy_perform(curl);
    // The recipient list and the handle are freed before the result is checked, so a failed
    // delivery leaks neither.
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK)
        throw std::runtime_error(std::string("SMTP delivery failed: ") + curl_easy_strerror(result));
    std::cout << "mail to " << message.to << " (\"" << message.subject << "\") sent over SMTP" << std::endl;
}

} // namespace qmc::server

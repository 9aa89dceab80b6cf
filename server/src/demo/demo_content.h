#pragma once

#include "demo/demo_accounts.h"

namespace qmc::server {

class ServerContext;

// Fills a new data directory with what a newcomer needs to see a working system: exams (one
// running, one upcoming, one finished with results), a test series with attempts, banners and
// a study PDF in storage, useful links and notifications. Pictures and the PDF are drawn here.
// Needs the public URL, so it runs once the server knows the port it listens on.
void seedDemoContent(ServerContext &context, const DemoAccounts &accounts);

} // namespace qmc::server

/*
 * Process entry point: hands the arguments to runServerMain and returns its exit status.
 */
#include "core/server_app.h"

int main(int argc, char **argv)
{
    return qmc::server::runServerMain(argc, argv);
}

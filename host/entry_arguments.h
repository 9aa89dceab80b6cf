#pragma once

#include <QByteArrayList>

namespace qmc::host {

// The arguments after the program name, kept as they are when they are valid UTF-8 and
// replaced by an empty text when they are not.
QByteArrayList utf8EntryArguments(int argc, char **argv);

} // namespace qmc::host

#include "entry_arguments.h"

#include <QStringDecoder>

namespace qmc::host {

QByteArrayList utf8EntryArguments(int argc, char **argv)
{
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Decoding is lazy: only the conversion to QString runs it and sets the error flag.
        [[maybe_unused]] const QString decoded = decoder.decode(argument);
        arguments.append(decoder.hasError() ? QByteArray("") : argument);
    }
    return arguments;
}

} // namespace qmc::host

#pragma once

#include "core/state/stream_provider.h"

namespace qmc {

// The app-wide online flag: true while the shared connectivity monitor's latest report does not
// contain "none". Before the first report there is no value, which every user treats as online.
class NetworkStatus
{
public:
    static QCoro::Task<void> build(Ref &ref, StreamSink<bool> sink);
    // No value (not yet known) or an error counts as online.
    static bool isOnline(const AsyncValue<bool> &state) { return state.valueOr(true); }
};

inline const auto networkStatusProvider = StreamProvider<bool>::autoDispose(&NetworkStatus::build);

} // namespace qmc

#pragma once

// Everything a feature needs to declare providers and a page needs to use them.
#include "core/state/async_notifier.h"
#include "core/state/async_value.h"
#include "core/state/fire_and_forget.h"
#include "core/state/future_provider.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "core/state/provider_container.h"
#include "core/state/ref.h"
#include "core/state/stream_provider.h"

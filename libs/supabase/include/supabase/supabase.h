#pragma once

// Everything an application needs from the backend client.
#include <supabase/client.h>
#include <supabase/errors.h>
#include <supabase/memory_session_store.h>
#include <supabase/realtime_channel.h>
#include <supabase/realtime_client.h>
#include <supabase/settings_session_store.h>
#include <supabase/stream_query.h>
#include <supabase/table_stream.h>

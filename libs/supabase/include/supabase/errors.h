#pragma once

// Every failure type of the backend client; all derive from SupabaseException.
#include <supabase/auth_exception.h>
#include <supabase/exception.h>
#include <supabase/function_exception.h>
#include <supabase/network_exception.h>
#include <supabase/postgrest_exception.h>
#include <supabase/realtime_subscribe_exception.h>
#include <supabase/storage_exception.h>
#include <supabase/supabase_exception.h>

// The engine library, loaded when first needed instead of at program start.
//
// libmpv pulls in a couple of hundred shared libraries; linking it directly
// makes the dynamic loader map and relocate all of them before the window
// can appear. Loading it through dlopen moves that cost off the start-up
// path: the program starts loading it in the background when the user shows
// an intent to play (or at once, when started with items), and the first use
// waits for that load if it has not finished, or loads it itself.
#pragma once

#include <functional>

#include <mpv/client.h>
#include <mpv/render.h>

struct MpvApi {
    decltype(&::mpv_client_api_version) client_api_version;
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminate_destroy;
    decltype(&::mpv_set_option_string) set_option_string;
    decltype(&::mpv_set_property_async) set_property_async;
    decltype(&::mpv_get_property) get_property;
    decltype(&::mpv_get_property_async) get_property_async;
    decltype(&::mpv_free_node_contents) free_node_contents;
    decltype(&::mpv_observe_property) observe_property;
    decltype(&::mpv_command_async) command_async;
    decltype(&::mpv_command_node_async) command_node_async;
    decltype(&::mpv_wait_event) wait_event;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback;
    decltype(&::mpv_request_log_messages) request_log_messages;
    decltype(&::mpv_error_string) error_string;
    decltype(&::mpv_render_context_create) render_context_create;
    decltype(&::mpv_render_context_free) render_context_free;
    decltype(&::mpv_render_context_render) render_context_render;
    decltype(&::mpv_render_context_update) render_context_update;
    decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback;
};

// The engine's functions, loading the library on the first call (from any
// thread; concurrent callers wait for the one load). nullptr when the
// library is missing, of another major version, or lacks a function.
const MpvApi *Mpv();

// The same table, writable: tests wrap single functions to watch how the
// program calls the engine. The program itself never writes it.
MpvApi *MpvForTests();

// Starts loading the library on a thread of its own and returns at once;
// later calls do nothing.
void PreloadMpvInBackground();

// Whether that background load has started and not yet ended: a first call
// of Mpv() now would wait for it.
bool MpvLoadingInBackground();

// Calls `loaded` once the background load has ended, on the loading thread
// (at once, on the caller's thread, when none is running); `loaded` must not
// call the functions here. The answer cancels the call: after
// CancelWhenMpvLoaded(id) has returned, it is not made and not being made.
int WhenMpvLoaded(std::function<void()> loaded);
void CancelWhenMpvLoaded(int id);

// Runs `body` on a detached thread of its own. A thread made while the
// library loads waits for the whole load (the C library sets up a new
// thread's storage under the dynamic loader's lock), and so would its
// maker: such a thread is made by the loading thread once the load ends.
void StartDetachedThread(std::function<void()> body);

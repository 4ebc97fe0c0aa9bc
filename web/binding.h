#pragma once

#include <cstdint>

#include "session/synthsession.h"

// The page's entry points into the core (web/binding.cpp): one session on the browser's loop, the
// worklet device and the page as its view. main.js calls them; the core calls the page back
// through Module.page (its view and its device's JavaScript half).
extern "C" {
// The window's layout table as JSON (PageLayout::Json), UTF-8, for the page to build its controls.
const char* synth_layout_json();
// Makes the session (again, if there was one) as the window's creation does: the first table and
// its trace, the captions, the trace drawn.
void synth_create();
// The user moved the slider that is entry `control` of the layout table's controls to position.
void synth_slider_changed(int control, int position);
void synth_play_click();
void synth_save_click();
// The page is going away, or the close button was pressed: the tone stops.
void synth_form_close();
// The trace area in device pixels, and its points as X, Y pairs; synth_trace_count of them.
void synth_trace_area_resized(int width, int height);
const int32_t* synth_trace_points();
int synth_trace_count();
// The save's file once the user has named it: its size; the bytes stay at synth_save_bytes until
// the next save.
int synth_save_render();
const uint8_t* synth_save_bytes();
// The file named could not be written: the warning, from the core's words.
void synth_save_failed(const char* name, const char* reason);
}

// The session synth_create made, for the tests; nullptr before it.
SynthSession* PageSession();

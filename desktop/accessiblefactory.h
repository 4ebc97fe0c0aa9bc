#pragma once

// Gives the window's own widgets what a screen reader needs beyond Qt's defaults: the sliders
// their values as the window shows them (TTrackBarAccessible), the trace area the role of a
// picture, the panels that of unnamed groups and the main window that of a window (a plain
// QWidget would be an anonymous "filler" and a frame an extra "frame"). Installed once; later
// calls do nothing.
void InstallAccessibleFactory();

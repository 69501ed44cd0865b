// The main window's pattern commands: PrintPattern runs the print dialog on the document's
// patterns, Print prints the current pattern. installPatternHooks fills the window's file hooks
// with them. The window's printer is made on first use, in high resolution for full-page printing
// in landscape orientation, kept in the window's printer field so that the choices made in its
// setup dialog carry over, and deleted with the window's document. GUI thread only.
#pragma once

struct VFileHooks;

void installPatternHooks(VFileHooks& hooks);

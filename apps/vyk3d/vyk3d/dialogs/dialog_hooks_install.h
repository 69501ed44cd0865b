// Joins the small dialogs to the main window's commands: the start choice through the file hooks,
// the image, object-browser, image-group, preferences and language-order dialogs through the
// dialog hooks. The window calls it once while it is built. GUI thread only.
#pragma once

class VWindowIfce;

void installDialogHooks(VWindowIfce* window);

#pragma once

class QWidget;

namespace corvane {

// What screen readers are told of the prompt: its rows are a list ("Profiles"), each row a list
// item named by its profile, its browser and why it is suggested, selected as the keys move
// the selection. Installed once, before the first prompt.
void installPromptAccessibility();
// Tells screen readers that `row` has the selection now, and the focus with it: the keys that
// move the selection are the list's.
void announceSelection(QWidget* row);

} // namespace corvane

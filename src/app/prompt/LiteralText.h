#pragma once

#include <QString>

// User text (profile, app and file names, hosts, window titles) in widgets that would otherwise
// read part of it as markup, so that it shows exactly as written.
namespace corvane::LiteralText {

// For a button's label, where a single "&" marks the next letter as an Alt shortcut.
QString forButton(const QString& text);
// For a tool tip, which Qt shows as rich text when it looks like markup.
QString forToolTip(const QString& text);

} // namespace corvane::LiteralText

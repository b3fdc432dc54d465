#pragma once

#include <QSize>
#include <QString>
#include <QVariant>

class QBoxLayout;
class QGroupBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The look the settings tabs share: a page of form sections, each a framed box with an
// optional bold header above it and a dimmed caption below it.
namespace corvane::SettingsForm {

// Every tab has the size of the Settings window's content: this one for text up to 11 pt,
// larger text (a user who needs it large) widening and heightening it alike, within the screen.
inline constexpr QSize basePageSize{520, 500};
QSize pageSize();
// The red of a problem's text, readable on light and dark windows.
inline constexpr unsigned problemRgb = 0xd13438;

// Makes `page` a scrolling form; gives the layout that takes its sections, top to bottom.
QVBoxLayout* makeScrollingPage(QWidget* page);
// A framed section without a title; its layout is a column.
QGroupBox* section(QWidget* parent = nullptr);
// The text above a section.
QLabel* header(const QString& text, QWidget* parent = nullptr);
// Explanations and empty-list texts: the caption font in the dimmed colour, wrapped.
QLabel* caption(const QString& text, QWidget* parent = nullptr);
// A problem: the caption font in red, wrapped.
QLabel* problem(const QString& text, QWidget* parent = nullptr);
// Draws a widget's text in the dimmed colour.
void dim(QWidget* widget);
// Puts `next` where `current` is and lets `current` go once the event loop turns again, so a
// widget can start the redraw that replaces it. Focus moves to the new widget of the same
// object name, so the keyboard stays where it was.
void replace(QBoxLayout* layout, QWidget*& current, QWidget* next);
// What a list's cell that forgets its row holds for `role`: the theme's remove icon, or "−"
// where the theme has none, and "Forget" as its tool tip.
QVariant forgetCell(int role);

} // namespace corvane::SettingsForm

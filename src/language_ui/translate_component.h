// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Translates the texts of a window tree into the current language.
class QObject;

// Replaces every user-visible text of the object and of every object it owns by its translation
// in the current language: window titles, labels, buttons, check boxes, group titles, tab
// texts, menu items, tool tips, status tips, "What's this" texts, placeholder texts, spin box
// affixes, the items of fixed (non-editable) drop-down lists. Object names, fonts, edited
// values and the items of editable drop-down boxes are never touched. Objects of ignored
// classes and ignored properties are left alone. Each object is translated once: a second call
// skips what the first one translated.
void TranslateComponent(QObject* root);

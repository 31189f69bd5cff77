// SPDX-License-Identifier: GPL-3.0-or-later
#include "translate_component.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBox>
#include <QVariant>

#include <vector>

#include "localization/gnugettext.h"

namespace {

constexpr char kTranslatedMark[] = "vvTranslated";

// The properties that hold texts the user reads. "text" comes first because an action derives
// its icon text and tool tip from it until they are set on their own.
// clang-format off
constexpr const char* kTextProperties[] = {
    "text",      "title",           "windowTitle", "iconText", "toolTip",
    "statusTip", "whatsThis",       "placeholderText", "prefix", "suffix",
    "specialValueText", "accessibleName", "accessibleDescription"};
// clang-format on

// What the user typed, or a value the program put there, is no text of the program.
bool HoldsValue(const QObject* object, const char* property) {
  return qstrcmp(property, "text") == 0 &&
         (qobject_cast<const QLineEdit*>(object) != nullptr ||
          qobject_cast<const QAbstractSpinBox*>(object) != nullptr);
}

// A menu's title lives in its menu action; the menu translates it, the action is left alone.
bool IsMenuAction(const QObject* object) {
  const auto* action = qobject_cast<const QAction*>(object);
  const auto* menu = action != nullptr ? qobject_cast<const QMenu*>(action->parent()) : nullptr;
  return menu != nullptr && menu->menuAction() == action;
}

bool PropertyIgnored(const QObject* object, const char* property) {
  return IsClassPropertyIgnored(object->metaObject(), QString::fromLatin1(property));
}

void TranslateProperties(QObject* object) {
  const QMetaObject* type = object->metaObject();
  struct TSlot {
    QMetaProperty Property;
    QString Before;
  };
  std::vector<TSlot> texts;
  for (const char* name : kTextProperties) {
    const int index = type->indexOfProperty(name);
    if (index < 0) continue;
    const QMetaProperty property = type->property(index);
    if (!property.isWritable() || property.metaType().id() != QMetaType::QString) continue;
    if (HoldsValue(object, name) || PropertyIgnored(object, name)) continue;
    texts.push_back({property, property.read(object).toString()});
  }
  for (const TSlot& slot : texts) {
    const QString now = slot.Property.read(object).toString();
    // Changed by an earlier write: a text derived from one just translated.
    if (now != slot.Before || now.isEmpty()) continue;
    const QString translated = TranslateComponentText(now);
    if (translated != now) slot.Property.write(object, translated);
  }
}

template <class Get, class Set>
void TranslateItems(const QObject* object, const char* property, int count, Get get, Set set) {
  if (PropertyIgnored(object, property)) return;
  for (int i = 0; i < count; ++i) {
    const QString text = get(i);
    if (text.isEmpty()) continue;
    const QString translated = TranslateComponentText(text);
    if (translated != text) set(i, translated);
  }
}

void TranslateTabs(QTabBar* bar) {
  const int n = bar->count();
  TranslateItems(
      bar, "tabText", n, [bar](int i) { return bar->tabText(i); },
      [bar](int i, const QString& t) { bar->setTabText(i, t); });
  TranslateItems(
      bar, "tabToolTip", n, [bar](int i) { return bar->tabToolTip(i); },
      [bar](int i, const QString& t) { bar->setTabToolTip(i, t); });
  TranslateItems(
      bar, "tabWhatsThis", n, [bar](int i) { return bar->tabWhatsThis(i); },
      [bar](int i, const QString& t) { bar->setTabWhatsThis(i, t); });
}

void TranslateLists(QObject* object) {
  if (auto* tabs = qobject_cast<QTabWidget*>(object)) {
    const int n = tabs->count();
    TranslateItems(
        tabs, "tabText", n, [tabs](int i) { return tabs->tabText(i); },
        [tabs](int i, const QString& t) { tabs->setTabText(i, t); });
    TranslateItems(
        tabs, "tabToolTip", n, [tabs](int i) { return tabs->tabToolTip(i); },
        [tabs](int i, const QString& t) { tabs->setTabToolTip(i, t); });
    TranslateItems(
        tabs, "tabWhatsThis", n, [tabs](int i) { return tabs->tabWhatsThis(i); },
        [tabs](int i, const QString& t) { tabs->setTabWhatsThis(i, t); });
  } else if (auto* bar = qobject_cast<QTabBar*>(object)) {
    // The bar of a tab widget shows the widget's tabs, translated there.
    if (qobject_cast<QTabWidget*>(bar->parent()) == nullptr) TranslateTabs(bar);
  } else if (auto* box = qobject_cast<QToolBox*>(object)) {
    const int n = box->count();
    TranslateItems(
        box, "itemText", n, [box](int i) { return box->itemText(i); },
        [box](int i, const QString& t) { box->setItemText(i, t); });
    TranslateItems(
        box, "itemToolTip", n, [box](int i) { return box->itemToolTip(i); },
        [box](int i, const QString& t) { box->setItemToolTip(i, t); });
  } else if (auto* combo = qobject_cast<QComboBox*>(object)) {
    // An editable box holds the user's choices or data, a fixed list holds the program's texts.
    if (!combo->isEditable())
      TranslateItems(
          combo, "items", combo->count(), [combo](int i) { return combo->itemText(i); },
          [combo](int i, const QString& t) { combo->setItemText(i, t); });
  }
}

void TranslateObject(QObject* object) {
  if (object->property(kTranslatedMark).toBool()) return;
  object->setProperty(kTranslatedMark, true);
  if (IsClassIgnored(object->metaObject()) || IsMenuAction(object)) return;
  TranslateProperties(object);
  TranslateLists(object);
}

}  // namespace

void TranslateComponent(QObject* root) {
  if (root == nullptr) return;
  // Gathered first: translating may make or drop objects (a tab bar's buttons, say).
  QList<QPointer<QObject>> objects{root};
  for (QObject* child : root->findChildren<QObject*>()) objects.append(child);
  for (const QPointer<QObject>& object : objects)
    if (object) TranslateObject(object);
}

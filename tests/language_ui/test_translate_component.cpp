// SPDX-License-Identifier: GPL-3.0-or-later
// Translating a window tree: which texts change, which never do, exclusions, and once only.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

#include "catalog_files.h"
#include "language_ui/translate_component.h"
#include "localization/gnugettext.h"

namespace {

// Builds a window whose English texts are keys of a small Russian catalog, runs TranslateComponent
// over it and reads the widgets back. Before each test the fixture writes the catalog to a
// temporary folder, resets the translation layer, registers and binds the domain and selects
// Russian; it resets the layer again afterwards because these settings live outside the window. A
// test that changes the language or adds exclusions does so before its TranslateComponent call.
// Beta is both a translation and a key, so a text translated twice ends as Gamma.
const TCatalogEntries kCatalog{
    {"Window", "Окно"},
    {"Label", "Метка"},
    {"Button", "Кнопка"},
    {"Check", "Флажок"},
    {"Group", "Группа"},
    {"First tab", "Первая"},
    {"Tab tip", "Подсказка вкладки"},
    {"Menu", "Меню"},
    {"&Copy URL", "&Копировать URL"},
    {"Copy URL", "Копировать адрес"},
    {"Explicit tip", "Явная подсказка"},
    {"Tip", "Подсказка"},
    {"Type here", "Введите"},
    {"Fixed item", "Пункт"},
    {"Status", "Строка состояния"},
    {"Alpha", "Beta"},
    {"Beta", "Gamma"},
    {"Monitor", "Монитор"},
    {" s", " с"},
};

// A window holding one of each kind of text.
struct TWindow {
  // The raw pointers stay owned by Window: the widgets hang under the central widget, the menu and
  // its actions under the menu bar.
  TWindow() {
    Window.setWindowTitle(QStringLiteral("Window"));
    auto* central = new QWidget(&Window);
    auto* layout = new QVBoxLayout(central);
    Label = new QLabel(QStringLiteral("Label"), central);
    Label->setToolTip(QStringLiteral("Tip"));
    Label->setStatusTip(QStringLiteral("Status"));
    // The object name is a catalog key as well, so a pass that touched names would turn it into
    // Монитор.
    Label->setObjectName(QStringLiteral("Monitor"));
    Font = QFont(QStringLiteral("Tahoma"), 9);
    Label->setFont(Font);
    Again = new QLabel(QStringLiteral("Alpha"), central);
    Button = new QPushButton(QStringLiteral("Button"), central);
    Check = new QCheckBox(QStringLiteral("Check"), central);
    Group = new QGroupBox(QStringLiteral("Group"), central);
    Tabs = new QTabWidget(central);
    Tabs->addTab(new QWidget, QStringLiteral("First tab"));
    Tabs->addTab(new QWidget, QStringLiteral("Alpha"));
    Tabs->setTabToolTip(0, QStringLiteral("Tab tip"));
    // The value is the same key as the label's text, so an unchanged value shows that it was
    // skipped, not that it had no translation.
    Edit = new QLineEdit(QStringLiteral("Label"), central);
    Edit->setPlaceholderText(QStringLiteral("Type here"));
    Spin = new QSpinBox(central);
    Spin->setSuffix(QStringLiteral(" s"));
    Fixed = new QComboBox(central);
    Fixed->addItems({QStringLiteral("Fixed item"), QStringLiteral("Alpha")});
    Editable = new QComboBox(central);
    Editable->setEditable(true);
    // Both boxes hold the same items, so a difference after translation comes from the editable
    // flag alone.
    Editable->addItems({QStringLiteral("Fixed item"), QStringLiteral("Alpha")});
    // The element type is spelled out because a braced list of different pointer types gives the
    // loop no single type to deduce.
    for (QWidget* w : std::initializer_list<QWidget*>{Label, Again, Button, Check, Group, Tabs,
                                                      Edit, Spin, Fixed, Editable})
      layout->addWidget(w);
    Window.setCentralWidget(central);
    Menu = Window.menuBar()->addMenu(QStringLiteral("Menu"));
    // No tool tip is set, so Qt derives one from the text without the ampersand: Copy URL. That
    // string is also a key, with the different translation Копировать адрес, which would show if
    // the derived tip were looked up by itself.
    Copy = Menu->addAction(QStringLiteral("&Copy URL"));
    ExplicitTip = Menu->addAction(QStringLiteral("Alpha"));
    ExplicitTip->setToolTip(QStringLiteral("Explicit tip"));
  }

  QMainWindow Window;
  QLabel* Label;
  QLabel* Again;
  QFont Font;
  QPushButton* Button;
  QCheckBox* Check;
  QGroupBox* Group;
  QTabWidget* Tabs;
  QLineEdit* Edit;
  QSpinBox* Spin;
  QComboBox* Fixed;
  QComboBox* Editable;
  QMenu* Menu;
  QAction* Copy;
  QAction* ExplicitTip;
};

class TranslateWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    WriteCatalog(FDir.path() + QStringLiteral("/ru/LC_MESSAGES/Vantoview.mo"), kCatalog);
    ResetTranslationLayer();
    RegisterComponentDomain(QStringLiteral("Vantoview"));
    BindDomainToDirectory(QStringLiteral("Vantoview"), FDir.path() + QLatin1Char('/'));
    SetLanguage(QStringLiteral("ru"));
  }
  void TearDown() override { ResetTranslationLayer(); }

  QTemporaryDir FDir;
  // Built with the fixture, before SetUp runs, so each test starts from a new window with its
  // English texts.
  TWindow FWindow;
};

TEST_F(TranslateWindow, TranslatesEveryTextTheUserReads) {
  TranslateComponent(&FWindow.Window);
  EXPECT_EQ(Std(FWindow.Window.windowTitle()), "Окно");
  EXPECT_EQ(Std(FWindow.Label->text()), "Метка");
  EXPECT_EQ(Std(FWindow.Label->toolTip()), "Подсказка");
  EXPECT_EQ(Std(FWindow.Label->statusTip()), "Строка состояния");
  EXPECT_EQ(Std(FWindow.Button->text()), "Кнопка");
  EXPECT_EQ(Std(FWindow.Check->text()), "Флажок");
  EXPECT_EQ(Std(FWindow.Group->title()), "Группа");
  EXPECT_EQ(Std(FWindow.Tabs->tabText(0)), "Первая");
  EXPECT_EQ(Std(FWindow.Tabs->tabToolTip(0)), "Подсказка вкладки");
  EXPECT_EQ(Std(FWindow.Edit->placeholderText()), "Введите");
  EXPECT_EQ(Std(FWindow.Spin->suffix()), " с");
  EXPECT_EQ(Std(FWindow.Fixed->itemText(0)), "Пункт");
  EXPECT_EQ(Std(FWindow.Menu->title()), "Меню");
  EXPECT_EQ(Std(FWindow.Copy->text()), "&Копировать URL");
  // A tool tip that follows the action's text follows its translation.
  EXPECT_EQ(Std(FWindow.Copy->toolTip()), "Копировать URL");
  EXPECT_EQ(Std(FWindow.ExplicitTip->toolTip()), "Явная подсказка");
}

TEST_F(TranslateWindow, LeavesNamesFontsValuesAndEditableListsAlone) {
  TranslateComponent(&FWindow.Window);
  EXPECT_EQ(Std(FWindow.Label->objectName()), "Monitor");
  EXPECT_EQ(FWindow.Label->font(), FWindow.Font);
  EXPECT_EQ(Std(FWindow.Edit->text()), "Label");
  EXPECT_EQ(Std(FWindow.Editable->itemText(0)), "Fixed item");
  EXPECT_EQ(Std(FWindow.Editable->itemText(1)), "Alpha");
}

TEST_F(TranslateWindow, TranslatesEachTextOnce) {
  // Alpha -> Beta -> Gamma in the catalog: a second translation would show.
  TranslateComponent(&FWindow.Window);
  TranslateComponent(&FWindow.Window);
  EXPECT_EQ(Std(FWindow.Again->text()), "Beta");
  EXPECT_EQ(Std(FWindow.Tabs->tabText(1)), "Beta");  // the tab widget and its bar share one text
  EXPECT_EQ(Std(FWindow.Fixed->itemText(1)), "Beta");
  EXPECT_EQ(Std(FWindow.ExplicitTip->text()), "Beta");
  EXPECT_EQ(Std(FWindow.Menu->menuAction()->text()), "Меню");

  // Made after the first pass: translated by the next one.
  auto* late = new QLabel(QStringLiteral("Alpha"), FWindow.Window.centralWidget());
  // The window has been through two passes already. A single done mark for the whole window would
  // leave the new label at Alpha, and no mark at all would move the older one on to Gamma.
  TranslateComponent(&FWindow.Window);
  EXPECT_EQ(Std(late->text()), "Beta");
  EXPECT_EQ(Std(FWindow.Again->text()), "Beta");
}

TEST_F(TranslateWindow, IgnoredClassesAndPropertiesStayAsTheyAre) {
  // Naming a base class covers what derives from it, here the push button and the check box; the
  // group box is no QAbstractButton and is still translated.
  IgnoreClass(QStringLiteral("QAbstractButton"));
  IgnoreClassProperty(QStringLiteral("QLabel"), QStringLiteral("toolTip"));
  // The tip is also reachable through the tab bar inside the tab widget, so the exclusion given
  // for QTabWidget has to hold there too.
  IgnoreClassProperty(QStringLiteral("QTabWidget"), QStringLiteral("tabToolTip"));
  TranslateComponent(&FWindow.Window);
  EXPECT_EQ(Std(FWindow.Button->text()), "Button");
  EXPECT_EQ(Std(FWindow.Check->text()), "Check");
  EXPECT_EQ(Std(FWindow.Label->text()), "Метка");
  EXPECT_EQ(Std(FWindow.Label->toolTip()), "Tip");
  EXPECT_EQ(Std(FWindow.Tabs->tabText(0)), "Первая");
  EXPECT_EQ(Std(FWindow.Tabs->tabToolTip(0)), "Tab tip");
  EXPECT_EQ(Std(FWindow.Group->title()), "Группа");
}

TEST_F(TranslateWindow, EnglishLeavesEverythingAsBuilt) {
  // The switch comes after the window is built and before the pass, so the pass itself runs in
  // English.
  SetLanguage(QStringLiteral("en"));
  TranslateComponent(&FWindow.Window);
  EXPECT_EQ(Std(FWindow.Window.windowTitle()), "Window");
  EXPECT_EQ(Std(FWindow.Copy->text()), "&Copy URL");
  EXPECT_EQ(Std(FWindow.Copy->toolTip()), "Copy URL");
  EXPECT_EQ(Std(FWindow.Tabs->tabText(1)), "Alpha");
}

TEST_F(TranslateWindow, StandaloneTabBarIsTranslated) {
  // The bar is the root of the pass and has no tab widget around it, so its texts must be reached
  // through the bar itself.
  QTabBar bar;
  bar.addTab(QStringLiteral("First tab"));
  bar.addTab(QStringLiteral("Alpha"));
  TranslateComponent(&bar);
  EXPECT_EQ(Std(bar.tabText(0)), "Первая");
  EXPECT_EQ(Std(bar.tabText(1)), "Beta");
}

}  // namespace

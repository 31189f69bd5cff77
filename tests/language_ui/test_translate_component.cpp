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
#include "localization/gnugettext.h"
#include "language_ui/translate_component.h"

namespace {

const TCatalogEntries kCatalog{
    {"Window", "Окно"},          {"Label", "Метка"},
    {"Button", "Кнопка"},        {"Check", "Флажок"},
    {"Group", "Группа"},         {"First tab", "Первая"},
    {"Tab tip", "Подсказка вкладки"},
    {"Menu", "Меню"},            {"&Copy URL", "&Копировать URL"},
    {"Copy URL", "Копировать адрес"},
    {"Explicit tip", "Явная подсказка"},
    {"Tip", "Подсказка"},        {"Type here", "Введите"},
    {"Fixed item", "Пункт"},     {"Status", "Строка состояния"},
    {"Alpha", "Beta"},           {"Beta", "Gamma"},
    {"Monitor", "Монитор"},      {" s", " с"},
};

// A window holding one of each kind of text.
struct TWindow {
  TWindow() {
    window.setWindowTitle(QStringLiteral("Window"));
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    label = new QLabel(QStringLiteral("Label"), central);
    label->setToolTip(QStringLiteral("Tip"));
    label->setStatusTip(QStringLiteral("Status"));
    label->setObjectName(QStringLiteral("Monitor"));
    font = QFont(QStringLiteral("Tahoma"), 9);
    label->setFont(font);
    again = new QLabel(QStringLiteral("Alpha"), central);
    button = new QPushButton(QStringLiteral("Button"), central);
    check = new QCheckBox(QStringLiteral("Check"), central);
    group = new QGroupBox(QStringLiteral("Group"), central);
    tabs = new QTabWidget(central);
    tabs->addTab(new QWidget, QStringLiteral("First tab"));
    tabs->addTab(new QWidget, QStringLiteral("Alpha"));
    tabs->setTabToolTip(0, QStringLiteral("Tab tip"));
    edit = new QLineEdit(QStringLiteral("Label"), central);
    edit->setPlaceholderText(QStringLiteral("Type here"));
    spin = new QSpinBox(central);
    spin->setSuffix(QStringLiteral(" s"));
    fixed = new QComboBox(central);
    fixed->addItems({QStringLiteral("Fixed item"), QStringLiteral("Alpha")});
    editable = new QComboBox(central);
    editable->setEditable(true);
    editable->addItems({QStringLiteral("Fixed item"), QStringLiteral("Alpha")});
    for (QWidget* w : std::initializer_list<QWidget*>{label, again, button, check, group, tabs,
                                                      edit, spin, fixed, editable})
      layout->addWidget(w);
    window.setCentralWidget(central);
    menu = window.menuBar()->addMenu(QStringLiteral("Menu"));
    copy = menu->addAction(QStringLiteral("&Copy URL"));
    explicitTip = menu->addAction(QStringLiteral("Alpha"));
    explicitTip->setToolTip(QStringLiteral("Explicit tip"));
  }

  QMainWindow window;
  QLabel* label;
  QLabel* again;
  QFont font;
  QPushButton* button;
  QCheckBox* check;
  QGroupBox* group;
  QTabWidget* tabs;
  QLineEdit* edit;
  QSpinBox* spin;
  QComboBox* fixed;
  QComboBox* editable;
  QMenu* menu;
  QAction* copy;
  QAction* explicitTip;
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
  TWindow w;
};

TEST_F(TranslateWindow, TranslatesEveryTextTheUserReads) {
  TranslateComponent(&w.window);
  EXPECT_EQ(Std(w.window.windowTitle()), "Окно");
  EXPECT_EQ(Std(w.label->text()), "Метка");
  EXPECT_EQ(Std(w.label->toolTip()), "Подсказка");
  EXPECT_EQ(Std(w.label->statusTip()), "Строка состояния");
  EXPECT_EQ(Std(w.button->text()), "Кнопка");
  EXPECT_EQ(Std(w.check->text()), "Флажок");
  EXPECT_EQ(Std(w.group->title()), "Группа");
  EXPECT_EQ(Std(w.tabs->tabText(0)), "Первая");
  EXPECT_EQ(Std(w.tabs->tabToolTip(0)), "Подсказка вкладки");
  EXPECT_EQ(Std(w.edit->placeholderText()), "Введите");
  EXPECT_EQ(Std(w.spin->suffix()), " с");
  EXPECT_EQ(Std(w.fixed->itemText(0)), "Пункт");
  EXPECT_EQ(Std(w.menu->title()), "Меню");
  EXPECT_EQ(Std(w.copy->text()), "&Копировать URL");
  // A tool tip that follows the action's text follows its translation.
  EXPECT_EQ(Std(w.copy->toolTip()), "Копировать URL");
  EXPECT_EQ(Std(w.explicitTip->toolTip()), "Явная подсказка");
}

TEST_F(TranslateWindow, LeavesNamesFontsValuesAndEditableListsAlone) {
  TranslateComponent(&w.window);
  EXPECT_EQ(Std(w.label->objectName()), "Monitor");
  EXPECT_EQ(w.label->font(), w.font);
  EXPECT_EQ(Std(w.edit->text()), "Label");
  EXPECT_EQ(Std(w.editable->itemText(0)), "Fixed item");
  EXPECT_EQ(Std(w.editable->itemText(1)), "Alpha");
}

TEST_F(TranslateWindow, TranslatesEachTextOnce) {
  // Alpha -> Beta -> Gamma in the catalog: a second translation would show.
  TranslateComponent(&w.window);
  TranslateComponent(&w.window);
  EXPECT_EQ(Std(w.again->text()), "Beta");
  EXPECT_EQ(Std(w.tabs->tabText(1)), "Beta");  // the tab widget and its bar share one text
  EXPECT_EQ(Std(w.fixed->itemText(1)), "Beta");
  EXPECT_EQ(Std(w.explicitTip->text()), "Beta");
  EXPECT_EQ(Std(w.menu->menuAction()->text()), "Меню");

  // Made after the first pass: translated by the next one.
  auto* late = new QLabel(QStringLiteral("Alpha"), w.window.centralWidget());
  TranslateComponent(&w.window);
  EXPECT_EQ(Std(late->text()), "Beta");
  EXPECT_EQ(Std(w.again->text()), "Beta");
}

TEST_F(TranslateWindow, IgnoredClassesAndPropertiesStayAsTheyAre) {
  IgnoreClass(QStringLiteral("QAbstractButton"));
  IgnoreClassProperty(QStringLiteral("QLabel"), QStringLiteral("toolTip"));
  IgnoreClassProperty(QStringLiteral("QTabWidget"), QStringLiteral("tabToolTip"));
  TranslateComponent(&w.window);
  EXPECT_EQ(Std(w.button->text()), "Button");
  EXPECT_EQ(Std(w.check->text()), "Check");
  EXPECT_EQ(Std(w.label->text()), "Метка");
  EXPECT_EQ(Std(w.label->toolTip()), "Tip");
  EXPECT_EQ(Std(w.tabs->tabText(0)), "Первая");
  EXPECT_EQ(Std(w.tabs->tabToolTip(0)), "Tab tip");
  EXPECT_EQ(Std(w.group->title()), "Группа");
}

TEST_F(TranslateWindow, EnglishLeavesEverythingAsBuilt) {
  SetLanguage(QStringLiteral("en"));
  TranslateComponent(&w.window);
  EXPECT_EQ(Std(w.window.windowTitle()), "Window");
  EXPECT_EQ(Std(w.copy->text()), "&Copy URL");
  EXPECT_EQ(Std(w.copy->toolTip()), "Copy URL");
  EXPECT_EQ(Std(w.tabs->tabText(1)), "Alpha");
}

TEST_F(TranslateWindow, StandaloneTabBarIsTranslated) {
  QTabBar bar;
  bar.addTab(QStringLiteral("First tab"));
  bar.addTab(QStringLiteral("Alpha"));
  TranslateComponent(&bar);
  EXPECT_EQ(Std(bar.tabText(0)), "Первая");
  EXPECT_EQ(Std(bar.tabText(1)), "Beta");
}

}  // namespace

/*
 * Pins down how two Qt dialogs behave from the outside: object tree, layout cells, sizes, focus
 * chain, texts, value limits and what closing them returns. QtTest calls a _data slot to fill a
 * table, then runs the slot of the same name once per row, which reads its columns with QFETCH.
 * Small helpers turn a class name held in a row into a real dialog, so one test body can serve
 * both classes. Tests that need a modal dialog build a ModalDialogHelper from an action, arm it,
 * call exec() and then read the dialog's state. Dialogs live on the stack or in a unique_ptr, and
 * a check after each run confirms that none is left behind.
 */
#include "alarmdelaydlg.h"
#include "filterstyledlg.h"
#include "filtertexts.h"
#include <modaldialoghelper.h>

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTranslator>

#include <climits>
#include <memory>

// QTest::addColumn and QFETCH move values through the meta-type system, so the action type has to
// be declared before it can be a column. The macro specialises a Qt template and therefore has to
// stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(ModalDialogHelper::Action)

namespace {

// The caller owns the result even when a parent is given. The dialog must then be destroyed before
// its parent, since the parent would otherwise delete it first and the unique_ptr would delete it
// again.
std::unique_ptr<QDialog> makeDialog(const QString &className, QWidget *parent = nullptr)
{
    if (className == QLatin1String("FilterStyleDlg"))
        return std::make_unique<FilterStyleDlg>(parent);
    // Whatever name is not FilterStyleDlg ends up here, so a new dialog class needs its own branch
    // above.
    return std::make_unique<AlarmDelayDlg>(parent);
}

void setFilter(QDialog *dialog, const QString &text)
{
    // QDialog itself has no setFilter(), so the concrete class has to be found at run time. The
    // else branch uses its cast unchecked, which makes one of the two dialog classes a
    // precondition.
    if (auto *filterStyle = qobject_cast<FilterStyleDlg *>(dialog))
        filterStyle->setFilter(text);
    else
        qobject_cast<AlarmDelayDlg *>(dialog)->setFilter(text);
}

QString getFilter(QDialog *dialog)
{
    // Same dispatch and same precondition as setFilter(); the two have to be extended together.
    if (auto *filterStyle = qobject_cast<FilterStyleDlg *>(dialog))
        return filterStyle->getFilter();
    return qobject_cast<AlarmDelayDlg *>(dialog)->getFilter();
}

// The dialog itself when name is its own object name, else the child of that name.
QObject *objectNamed(QDialog *dialog, const QString &name)
{
    if (dialog->objectName() == name)
        return dialog;
    // The search is recursive, so it also reaches layouts nested in other layouts and boxes inside
    // the group box. It yields null when no descendant has the name, which callers check with
    // QVERIFY. The dialog itself needs the test above because findChild() looks at descendants
    // alone.
    return dialog->findChild<QObject *>(name);
}

// Keeps the order of the list and turns an unnamed object into an empty string, so an unexpected
// extra child still shows up when the result is compared with a list of names.
QStringList objectNames(const QObjectList &objects)
{
    QStringList names;
    for (const QObject *object : objects)
        names << object->objectName();
    return names;
}

// Accepts a widget or a nested layout, because a grid here holds both kinds. Pass a non-null
// target: an item has a null widget() or a null layout(), so null would match the item at index 0.
// Returns -1 when nothing matches, as QLayout::indexOf() does.
int indexOfItem(QLayout *layout, QObject *target)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == target || item->layout() == target)
            return i;
    }
    return -1;
}

// The rows that use this expect accepted digits to replace the old value rather than extend it:
// 300 typed over 120 has to read back as 300.
ModalDialogHelper::Action typeSeconds(const QString &text)
{
    return DialogAction::typeIntoSpinBox(QStringLiteral("spinBox"), text);
}

// Answers every lookup with a marked text and remembers how it was asked.
class RecordingTranslator : public QTranslator
{
public:
    // One call to translate(). The strings are copied, so the record does not depend on how long
    // the caller's pointers stay valid.
    struct Lookup
    {
        QByteArray context;
        QString source;
        // Keeps just whether the pointer was null, which is enough to tell a plain tr() call from
        // one with a disambiguating comment.
        bool hasDisambiguation;
        // The plural count of the lookup; -1 means that the text was asked for without one.
        int n;
    };

    // The base class reports itself as empty until a catalogue has been loaded. This translator
    // makes up its answers and loads nothing, so it has to say that it has content.
    bool isEmpty() const override { return false; }

    QString translate(const char *context,
                      const char *sourceText,
                      const char *disambiguation,
                      int n) const override
    {
        // Source texts reach a translator as UTF-8, and the dialogs use Chinese ones, so a Latin-1
        // conversion would garble the record and the answer.
        const QString source = QString::fromUtf8(sourceText);
        lookups.append({QByteArray(context), source, disambiguation != nullptr, n});
        // The angle brackets make a translated text recognisable later: a source of OK is shown as
        // <OK>, whereas a text that bypassed the translator stays bare.
        return QStringLiteral("<%1>").arg(source);
    }

    // Mutable because translate() is const in QTranslator, and logging is a side effect of
    // answering. Entries stay in call order, which the test relies on.
    mutable QVector<Lookup> lookups;
};

} // namespace

// QtTest finds the tests through the private slots and runs them in the order declared. The _data
// slots are not tests themselves, and cleanup() is a reserved name that QtTest calls on its own. A
// slot without a _data partner runs once.
class TestDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void objectTree_data();
    void objectTree();
    void creationOrder_data();
    void creationOrder();
    void initialSize_data();
    void initialSize();
    void gridCells_data();
    void gridCells();
    void boxLayouts();
    void settings();
    void focusOrder_data();
    void focusOrder();
    void metaObject_data();
    void metaObject();
    void parentArgument_data();
    void parentArgument();

    void textsWithoutCatalogue_data();
    void textsWithoutCatalogue();
    void textsThroughTranslator_data();
    void textsThroughTranslator();

    void setDelayTime_data();
    void setDelayTime();
    void filter_data();
    void filter();
    void secondSetFilter_data();
    void secondSetFilter();

    void alarmDelayClosing_data();
    void alarmDelayClosing();
    void alarmDelayEditing_data();
    void alarmDelayEditing();
    void spinBoxKeys_data();
    void spinBoxKeys();
    void filterStyleClosing_data();
    void filterStyleClosing();
    void helperRejectsDialogLeftOpen();
};

// Runs after each test function and each data row, so a leaked dialog is reported next to the row
// that leaked it.
void TestDialogs::cleanup()
{
    // The list holds hidden windows as well as visible ones, so a dialog that was closed but not
    // destroyed is found too. Other top-level widgets are tolerated.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        QVERIFY2(!qobject_cast<QDialog *>(window), qPrintable(window->objectName()));
}

void TestDialogs::objectTree_data()
{
    QTest::addColumn<QString>("dialogClass");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QString>("parentName");

    const QString filterStyle = QStringLiteral("FilterStyleDlg");
    QTest::newRow("FilterStyleDlg gridLayout")
            << filterStyle << "gridLayout" << QByteArray("QGridLayout") << filterStyle;
    QTest::newRow("FilterStyleDlg confirm_ck")
            << filterStyle << "confirm_ck" << QByteArray("QCheckBox") << filterStyle;
    QTest::newRow("FilterStyleDlg return_ck")
            << filterStyle << "return_ck" << QByteArray("QCheckBox") << filterStyle;

    // Parents here are QObject parents, which differ from layout nesting. The spin box is laid out
    // by horizontalLayout_2, yet its parent is the dialog, because a layout hands its widgets to
    // the widget it is installed on. A nested layout, in contrast, is a child of the layout that
    // contains it.
    const QString alarmDelay = QStringLiteral("AlarmDelayDlg");
    const struct
    {
        const char *name;
        const char *className;
        const char *parent;
    } alarmDelayObjects[] = {
            {"gridLayout_2", "QGridLayout", "AlarmDelayDlg"},
            {"horizontalLayout_2", "QHBoxLayout", "gridLayout_2"},
            {"label", "QLabel", "AlarmDelayDlg"},
            {"spinBox", "QSpinBox", "AlarmDelayDlg"},
            {"groupBox", "QGroupBox", "AlarmDelayDlg"},
            {"gridLayout", "QGridLayout", "groupBox"},
            {"confirm_ck", "QCheckBox", "groupBox"},
            {"return_ck", "QCheckBox", "groupBox"},
            {"horizontalLayout", "QHBoxLayout", "gridLayout_2"},
            {"ok", "QPushButton", "AlarmDelayDlg"},
            {"cancel", "QPushButton", "AlarmDelayDlg"},
    };
    for (const auto &object : alarmDelayObjects) {
        // addRow() builds the row name from a printf-style format, so the entry for the label is
        // reported as "AlarmDelayDlg label".
        QTest::addRow("AlarmDelayDlg %s", object.name)
                << alarmDelay << QString::fromLatin1(object.name) << QByteArray(object.className)
                << QString::fromLatin1(object.parent);
    }
}

void TestDialogs::objectTree()
{
    QFETCH(QString, dialogClass);
    QFETCH(QString, objectName);
    QFETCH(QByteArray, className);
    QFETCH(QString, parentName);

    // makeDialog() falls back to one class for unknown names, and the name comparison that follows
    // confirms that the row got the dialog it asked for.
    const auto dialog = makeDialog(dialogClass);
    QCOMPARE(dialog->objectName(), dialogClass);
    const QList<QObject *> found = dialog->findChildren<QObject *>(objectName);
    // Exactly one match is required, so a missing object and a duplicated name both fail here. The
    // other tests look objects up by name and depend on that uniqueness.
    QCOMPARE(found.size(), 1);
    // Compares the name of the run-time class itself, so an object of a derived class would fail
    // where a qobject_cast would succeed.
    QCOMPARE(QByteArray(found.first()->metaObject()->className()), className);
    QVERIFY(found.first()->parent());
    QCOMPARE(found.first()->parent()->objectName(), parentName);
}

// The lists are complete, not samples: an added, missing or reordered child fails the comparison.
// A new widget in a dialog therefore needs an entry at the right position here.
void TestDialogs::creationOrder_data()
{
    QTest::addColumn<QString>("dialogClass");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QStringList>("children");

    QTest::newRow("FilterStyleDlg") << "FilterStyleDlg"
                                    << "FilterStyleDlg"
                                    << QStringList{QStringLiteral("gridLayout"),
                                                   QStringLiteral("confirm_ck"),
                                                   QStringLiteral("return_ck")};
    QTest::newRow("AlarmDelayDlg") << "AlarmDelayDlg"
                                   << "AlarmDelayDlg"
                                   << QStringList{QStringLiteral("gridLayout_2"),
                                                  QStringLiteral("label"),
                                                  QStringLiteral("spinBox"),
                                                  QStringLiteral("groupBox"),
                                                  QStringLiteral("ok"),
                                                  QStringLiteral("cancel")};
    // Widgets do not appear under the grid, just the two nested layouts, since widgets are
    // parented to the dialog even when a layout places them.
    QTest::newRow("AlarmDelayDlg gridLayout_2") << "AlarmDelayDlg"
                                                << "gridLayout_2"
                                                << QStringList{QStringLiteral("horizontalLayout_2"),
                                                               QStringLiteral("horizontalLayout")};
    QTest::newRow("AlarmDelayDlg groupBox") << "AlarmDelayDlg"
                                            << "groupBox"
                                            << QStringList{QStringLiteral("gridLayout"),
                                                           QStringLiteral("confirm_ck"),
                                                           QStringLiteral("return_ck")};
}

void TestDialogs::creationOrder()
{
    QFETCH(QString, dialogClass);
    QFETCH(QString, parentName);
    QFETCH(QStringList, children);

    const auto dialog = makeDialog(dialogClass);
    // In the first two rows the parent is the dialog itself, in the others a descendant;
    // objectNamed() covers both cases.
    QObject *parent = objectNamed(dialog.get(), parentName);
    QVERIFY(parent);
    // children() lists objects in the order in which they were attached to their parent, and that
    // order is what is being fixed here.
    QCOMPARE(objectNames(parent->children()), children);
}

void TestDialogs::initialSize_data()
{
    QTest::addColumn<QString>("dialogClass");
    QTest::addColumn<QSize>("size");

    QTest::newRow("FilterStyleDlg") << "FilterStyleDlg" << QSize(190, 67);
    QTest::newRow("AlarmDelayDlg") << "AlarmDelayDlg" << QSize(259, 164);
}

void TestDialogs::initialSize()
{
    QFETCH(QString, dialogClass);
    QFETCH(QSize, size);

    // The dialog is not shown in this test, so the size read is the one construction left, before
    // a window system or layout pass could change it.
    const auto dialog = makeDialog(dialogClass);
    QCOMPARE(dialog->size(), size);
    // These are the limits of a plain QWidget, so together the two lines state that the dialog
    // stays freely resizable and that its initial size is no constraint.
    QCOMPARE(dialog->minimumSize(), QSize(0, 0));
    QCOMPARE(dialog->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QVERIFY(dialog->isWindow());
    QCOMPARE(dialog->windowType(), Qt::Dialog);
}

// The grid is looked up within the row's dialog, which matters because gridLayout exists in both:
// in FilterStyleDlg it is the dialog's own grid, in AlarmDelayDlg the one inside the group box.
void TestDialogs::gridCells_data()
{
    QTest::addColumn<QString>("dialogClass");
    QTest::addColumn<QString>("gridName");
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");

    QTest::newRow("FilterStyleDlg confirm_ck") << "FilterStyleDlg"
                                               << "gridLayout"
                                               << "confirm_ck" << 0 << 0;
    QTest::newRow("FilterStyleDlg return_ck") << "FilterStyleDlg"
                                              << "gridLayout"
                                              << "return_ck" << 0 << 1;
    QTest::newRow("AlarmDelayDlg horizontalLayout_2") << "AlarmDelayDlg"
                                                      << "gridLayout_2"
                                                      << "horizontalLayout_2" << 0 << 0;
    QTest::newRow("AlarmDelayDlg groupBox") << "AlarmDelayDlg"
                                            << "gridLayout_2"
                                            << "groupBox" << 1 << 0;
    QTest::newRow("AlarmDelayDlg horizontalLayout") << "AlarmDelayDlg"
                                                    << "gridLayout_2"
                                                    << "horizontalLayout" << 2 << 0;
    QTest::newRow("AlarmDelayDlg confirm_ck") << "AlarmDelayDlg"
                                              << "gridLayout"
                                              << "confirm_ck" << 0 << 0;
    QTest::newRow("AlarmDelayDlg return_ck") << "AlarmDelayDlg"
                                             << "gridLayout"
                                             << "return_ck" << 0 << 1;
}

void TestDialogs::gridCells()
{
    QFETCH(QString, dialogClass);
    QFETCH(QString, gridName);
    QFETCH(QString, itemName);
    QFETCH(int, row);
    QFETCH(int, column);

    const auto dialog = makeDialog(dialogClass);
    auto *grid = dialog->findChild<QGridLayout *>(gridName);
    QVERIFY(grid);
    const int index = indexOfItem(grid, objectNamed(dialog.get(), itemName));
    QVERIFY(index >= 0);
    // Starting from -1, which is no valid cell or span, keeps an output that was not filled in
    // from passing as row 0 or column 0.
    int itemRow = -1, itemColumn = -1, rowSpan = -1, columnSpan = -1;
    grid->getItemPosition(index, &itemRow, &itemColumn, &rowSpan, &columnSpan);
    QCOMPARE(itemRow, row);
    QCOMPARE(itemColumn, column);
    QCOMPARE(rowSpan, 1);
    QCOMPARE(columnSpan, 1);
    // An empty alignment means that the item fills its whole cell instead of sitting at one edge
    // of it.
    QCOMPARE(grid->itemAt(index)->alignment(), Qt::Alignment());
}

// Item order in a box layout is the order on screen, so the indexes checked here fix that the
// label precedes the spin box and that OK precedes Cancel.
void TestDialogs::boxLayouts()
{
    AlarmDelayDlg dialog;
    auto *top = dialog.findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout_2"));
    auto *bottom = dialog.findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
    QVERIFY(top);
    QVERIFY(bottom);

    QCOMPARE(top->count(), 2);
    QCOMPARE(top->itemAt(0)->widget(), dialog.findChild<QLabel *>(QStringLiteral("label")));
    QCOMPARE(top->itemAt(1)->widget(), dialog.findChild<QSpinBox *>(QStringLiteral("spinBox")));

    QCOMPARE(bottom->count(), 3);
    // spacerItem() returns null for an item that holds a widget or a layout, so the check below
    // also proves that the row starts with the spacer.
    QSpacerItem *spacer = bottom->itemAt(0)->spacerItem();
    QVERIFY(spacer);
    QCOMPARE(spacer->sizeHint(), QSize(40, 20));
    // The spacer expands horizontally and comes first, so it takes up the spare width and pushes
    // both buttons to the far end of the row.
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(bottom->itemAt(1)->widget(), dialog.findChild<QPushButton *>(QStringLiteral("ok")));
    QCOMPARE(bottom->itemAt(2)->widget(),
             dialog.findChild<QPushButton *>(QStringLiteral("cancel")));

    // A braced list in a range-based for needs one common element type, hence the casts to
    // QBoxLayout. The spacer is included in the loop, as it is an ordinary item of the bottom
    // layout.
    for (QBoxLayout *layout : {static_cast<QBoxLayout *>(top), static_cast<QBoxLayout *>(bottom)}) {
        for (int i = 0; i < layout->count(); ++i) {
            QCOMPARE(layout->stretch(i), 0);
            QCOMPARE(layout->itemAt(i)->alignment(), Qt::Alignment());
        }
    }
}

void TestDialogs::settings()
{
    AlarmDelayDlg dialog;
    auto *spinBox = dialog.findChild<QSpinBox *>(QStringLiteral("spinBox"));
    QVERIFY(spinBox);
    // An expanding width with a fixed height lets the spin box take the width the label leaves,
    // while its height stays at the size hint.
    const QSizePolicy policy = spinBox->sizePolicy();
    QCOMPARE(policy.horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(policy.verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(policy.horizontalStretch(), 0);
    QCOMPARE(policy.verticalStretch(), 0);
    // DefaultType is what a QSizePolicy carries when it is built without naming a control type.
    QCOMPARE(policy.controlType(), QSizePolicy::DefaultType);
    // Taken from a fresh QSpinBox instead of a literal, so the test asks for whatever Qt itself
    // uses by default.
    QCOMPARE(policy.hasHeightForWidth(), QSpinBox().sizePolicy().hasHeightForWidth());
    QCOMPARE(spinBox->minimum(), 0);
    // The upper limit that setDelayTime_data(), alarmDelayEditing_data() and spinBoxKeys_data()
    // build their boundary rows on. Changing it in the dialog means changing the expected values
    // there as well.
    QCOMPARE(spinBox->maximum(), 14400);
    QCOMPARE(spinBox->singleStep(), 1);
    QCOMPARE(spinBox->value(), 0);
    QCOMPARE(spinBox->prefix(), QString());
    // text() includes the suffix, so a value of 0 reads as 0s. No translator is installed, which
    // leaves the suffix at its source text.
    QCOMPARE(spinBox->text(), QStringLiteral("0s"));

    auto *label = dialog.findChild<QLabel *>(QStringLiteral("label"));
    QVERIFY(label);
    QCOMPARE(label->buddy(), nullptr);
    QCOMPARE(label->windowType(), Qt::Widget);

    auto *groupBox = dialog.findChild<QGroupBox *>(QStringLiteral("groupBox"));
    QVERIFY(groupBox);
    QVERIFY(!groupBox->isCheckable());

    for (const char *name : {"ok", "cancel"}) {
        auto *button = dialog.findChild<QPushButton *>(QLatin1String(name));
        QVERIFY(button);
        // This holds for a dialog that has not been shown yet. On showing, QDialog picks a default
        // button by itself, and the Enter row in alarmDelayClosing_data() depends on that choice.
        QVERIFY(!button->isDefault());
    }

    FilterStyleDlg filterStyle;
    for (QDialog *owner : {static_cast<QDialog *>(&dialog), static_cast<QDialog *>(&filterStyle)}) {
        for (const char *name : {"confirm_ck", "return_ck"}) {
            auto *box = owner->findChild<QCheckBox *>(QLatin1String(name));
            QVERIFY(box);
            QVERIFY(!box->isTristate());
            QVERIFY(!box->isChecked());
        }
    }
    // With no push button there is nothing to accept the dialog with, which is why
    // filterStyleClosing() expects a result of 0 in all its rows.
    QVERIFY(filterStyle.findChildren<QPushButton *>().isEmpty());
}

// Each list ends with the name it began with, which proves that Tab wraps round to the start. The
// label and the group box are absent because the chain must skip them.
void TestDialogs::focusOrder_data()
{
    QTest::addColumn<QString>("dialogClass");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("FilterStyleDlg") << "FilterStyleDlg"
                                    << QStringList{QStringLiteral("confirm_ck"),
                                                   QStringLiteral("return_ck"),
                                                   QStringLiteral("confirm_ck")};
    QTest::newRow("AlarmDelayDlg") << "AlarmDelayDlg"
                                   << QStringList{QStringLiteral("spinBox"),
                                                  QStringLiteral("confirm_ck"),
                                                  QStringLiteral("return_ck"),
                                                  QStringLiteral("ok"),
                                                  QStringLiteral("cancel"),
                                                  QStringLiteral("spinBox")};
}

void TestDialogs::focusOrder()
{
    QFETCH(QString, dialogClass);
    QFETCH(QStringList, order);

    const auto dialog = makeDialog(dialogClass);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Without a window manager nothing activates a new window but the window itself.
    dialog->activateWindow();
    // focusWidget() stays null as long as no window of the application is active, so the loop must
    // not start before activation has taken effect.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));

    QStringList visited;
    // The name is noted before Tab is sent, so the first entry is the widget that has the focus on
    // opening. For FilterStyleDlg this gives confirm_ck, then return_ck, then confirm_ck again.
    // The Tab after the last entry has no effect on the result.
    for (int i = 0; i < order.size(); ++i) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        visited << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(visited, order);
}

void TestDialogs::metaObject_data()
{
    QTest::addColumn<QString>("dialogClass");

    QTest::newRow("FilterStyleDlg") << "FilterStyleDlg";
    QTest::newRow("AlarmDelayDlg") << "AlarmDelayDlg";
}

void TestDialogs::metaObject()
{
    QFETCH(QString, dialogClass);

    const auto dialog = makeDialog(dialogClass);
    // metaObject() is virtual, so it describes the concrete class although the pointer is a
    // QDialog. That works because the class has its own Q_OBJECT; without it the name would be
    // QDialog.
    const QMetaObject *meta = dialog->metaObject();
    const QMetaObject &base = QDialog::staticMetaObject;
    QCOMPARE(QString::fromLatin1(meta->className()), dialogClass);
    QCOMPARE(meta->superClass(), &base);
    // The class adds nothing but its name.
    QCOMPARE(meta->methodCount(), base.methodCount());
    // The counts of a meta-object include inherited members, so equality with QDialog means that
    // the class declares none of its own. Adding a signal, slot or property to a dialog breaks
    // these lines on purpose.
    QCOMPARE(meta->propertyCount(), base.propertyCount());
    QCOMPARE(meta->enumeratorCount(), base.enumeratorCount());
    // Unlike the other counts this one does not include the base class, so it is compared with 0
    // directly.
    QCOMPARE(meta->constructorCount(), 0);
    QCOMPARE(meta->classInfoCount(), base.classInfoCount());

    QDialog *asDialog = dialog.get();
    QCOMPARE(dialog->qt_metacast(qPrintable(dialogClass)), static_cast<void *>(asDialog));
    QCOMPARE(dialog->qt_metacast(nullptr), nullptr);
    for (const char *name : {"QDialog", "QWidget", "QObject"})
        QCOMPARE(dialog->qt_metacast(name), static_cast<void *>(asDialog));
    // QWidget derives from both QObject and QPaintDevice, and the second base sits at a different
    // address inside the object. The cast to QPaintDevice has to come before the one to void, or
    // the pointers would not match.
    QCOMPARE(dialog->qt_metacast("QPaintDevice"),
             static_cast<void *>(static_cast<QPaintDevice *>(asDialog)));
    const char *other
            = dialogClass == QLatin1String("FilterStyleDlg") ? "AlarmDelayDlg" : "FilterStyleDlg";
    // Neither dialog class derives from the other, so asking one for the other has to give null.
    QCOMPARE(dialog->qt_metacast(other), nullptr);
    // Class names are matched case-sensitively, so the lower-case spelling is unknown for both
    // dialogs.
    QCOMPARE(dialog->qt_metacast("filterstyledlg"), nullptr);
}

void TestDialogs::parentArgument_data()
{
    // Borrows the table with one row per dialog class. A column added to metaObject_data()
    // therefore turns up in this test as well.
    metaObject_data();
}

void TestDialogs::parentArgument()
{
    QFETCH(QString, dialogClass);

    // Declared before the dialog so that it is destroyed after it. The dialog then leaves its
    // parent's child list in its own destructor and is deleted once.
    QWidget parent;
    const auto dialog = makeDialog(dialogClass, &parent);
    QCOMPARE(dialog->parentWidget(), &parent);
    // A QWidget with a parent is normally embedded in it; these checks show that the Dialog window
    // flag survives and the dialog stays a window of its own.
    QVERIFY(dialog->isWindow());
    QCOMPARE(dialog->windowType(), Qt::Dialog);
    // The temporary dialog lives until the end of the statement, long enough to be asked for its
    // parent.
    QCOMPARE(makeDialog(dialogClass)->parent(), nullptr);
}

// With no translator installed, tr() returns its source text, so these rows fix the source strings
// themselves. Changing one of them also orphans existing translations, which are looked up by that
// text.
void TestDialogs::textsWithoutCatalogue_data()
{
    QTest::addColumn<QString>("dialogClass");
    QTest::addColumn<QString>("objectName");
    // The text sits in a different property for different classes: windowTitle, text, suffix or
    // title. Reading it by name lets one test body handle them without casts.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("text");

    QTest::newRow("FilterStyleDlg title")
            << "FilterStyleDlg"
            << "FilterStyleDlg" << QByteArray("windowTitle") << "过滤格式";
    QTest::newRow("FilterStyleDlg confirm_ck")
            << "FilterStyleDlg"
            << "confirm_ck" << QByteArray("text") << "过滤已确认";
    QTest::newRow("FilterStyleDlg return_ck") << "FilterStyleDlg"
                                              << "return_ck" << QByteArray("text") << "过滤已复归";
    QTest::newRow("AlarmDelayDlg title")
            << "AlarmDelayDlg"
            << "AlarmDelayDlg" << QByteArray("windowTitle") << "延迟配置";
    QTest::newRow("AlarmDelayDlg label") << "AlarmDelayDlg"
                                         << "label" << QByteArray("text") << "延迟时间(s)";
    QTest::newRow("AlarmDelayDlg spinBox") << "AlarmDelayDlg"
                                           << "spinBox" << QByteArray("suffix") << "s";
    QTest::newRow("AlarmDelayDlg groupBox") << "AlarmDelayDlg"
                                            << "groupBox" << QByteArray("title") << "过滤条件";
    QTest::newRow("AlarmDelayDlg confirm_ck") << "AlarmDelayDlg"
                                              << "confirm_ck" << QByteArray("text") << "过滤已确认";
    QTest::newRow("AlarmDelayDlg return_ck") << "AlarmDelayDlg"
                                             << "return_ck" << QByteArray("text") << "过滤已复归";
    QTest::newRow("AlarmDelayDlg ok") << "AlarmDelayDlg"
                                      << "ok" << QByteArray("text") << "OK";
    QTest::newRow("AlarmDelayDlg cancel") << "AlarmDelayDlg"
                                          << "cancel" << QByteArray("text") << "Cancel";
}

void TestDialogs::textsWithoutCatalogue()
{
    QFETCH(QString, dialogClass);
    QFETCH(QString, objectName);
    QFETCH(QByteArray, property);
    QFETCH(QString, text);

    const auto dialog = makeDialog(dialogClass);
    QObject *object = objectNamed(dialog.get(), objectName);
    QVERIFY(object);
    // A property name the object does not have gives an invalid QVariant and so an empty string,
    // which fails because no row expects an empty text.
    QCOMPARE(object->property(property.constData()).toString(), text);
}

// The sources stand in the order in which the dialog asks for them while it is built, each of them
// once. A second lookup of the same text or a changed order fails the comparison.
void TestDialogs::textsThroughTranslator_data()
{
    QTest::addColumn<QString>("dialogClass");
    QTest::addColumn<QStringList>("sources");

    QTest::newRow("FilterStyleDlg") << "FilterStyleDlg"
                                    << QStringList{QStringLiteral("过滤格式"),
                                                   QStringLiteral("过滤已确认"),
                                                   QStringLiteral("过滤已复归")};
    QTest::newRow("AlarmDelayDlg") << "AlarmDelayDlg"
                                   << QStringList{QStringLiteral("延迟配置"),
                                                  QStringLiteral("延迟时间(s)"),
                                                  QStringLiteral("s"),
                                                  QStringLiteral("过滤条件"),
                                                  QStringLiteral("过滤已确认"),
                                                  QStringLiteral("过滤已复归"),
                                                  QStringLiteral("OK"),
                                                  QStringLiteral("Cancel")};
}

void TestDialogs::textsThroughTranslator()
{
    QFETCH(QString, dialogClass);
    QFETCH(QStringList, sources);

    RecordingTranslator translator;
    // The texts are fetched during construction, so the translator has to be in place before the
    // dialog is made. It is removed right afterwards, which keeps later lookups out of the record;
    // the dialog keeps the texts it has already received.
    QApplication::installTranslator(&translator);
    const auto dialog = makeDialog(dialogClass);
    QApplication::removeTranslator(&translator);

    QStringList asked;
    for (const RecordingTranslator::Lookup &lookup : qAsConst(translator.lookups)) {
        // The translator is installed for the whole application, so Qt's own classes may ask it
        // too. Their lookups carry another context, while those of the dialog carry its class
        // name.
        if (lookup.context != dialogClass.toLatin1())
            continue;
        asked << lookup.source;
        // Context and source text are then the full key of an entry. A disambiguation or a plural
        // form would need matching entries in the catalogues.
        QVERIFY(!lookup.hasDisambiguation);
        QCOMPARE(lookup.n, -1);
    }
    QCOMPARE(asked, sources);

    // Every text shown is the translation.
    QStringList shown{dialog->windowTitle()};
    // The search also returns internal widgets such as the line edit inside the spin box. They
    // match none of the branches below and add nothing.
    const QList<QWidget *> widgets = dialog->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // QAbstractButton covers check boxes and push buttons alike, so one branch collects both
        // kinds.
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            shown << button->text();
        else if (auto *label = qobject_cast<QLabel *>(widget))
            shown << label->text();
        else if (auto *spinBox = qobject_cast<QSpinBox *>(widget))
            shown << spinBox->suffix();
        else if (auto *groupBox = qobject_cast<QGroupBox *>(widget))
            shown << groupBox->title();
    }
    // The count guards against a text that is shown without having been looked up. AlarmDelayDlg
    // gives the title, one label, one suffix, one group title, two check boxes and two buttons, 8
    // in all; FilterStyleDlg gives 3.
    QCOMPARE(shown.size(), sources.size());
    for (const QString &text : qAsConst(shown))
        QVERIFY2(text.startsWith(QLatin1Char('<')) && text.endsWith(QLatin1Char('>')),
                 qPrintable(text));
}

// Values outside 0 to 14400 are expected to be clamped to the nearer limit, not rejected: 14401
// becomes 14400 and -1 becomes 0. The two int extremes show that clamping holds at the ends of the
// type.
void TestDialogs::setDelayTime_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("shown");

    QTest::newRow("default") << 120 << 120;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("maximum") << 14400 << 14400;
    QTest::newRow("above maximum") << 14401 << 14400;
    QTest::newRow("negative") << -1 << 0;
    QTest::newRow("INT_MAX") << INT_MAX << 14400;
    QTest::newRow("INT_MIN") << INT_MIN << 0;
}

void TestDialogs::setDelayTime()
{
    QFETCH(int, seconds);
    QFETCH(int, shown);

    AlarmDelayDlg dialog;
    dialog.setDelayTime(seconds);
    QCOMPARE(dialog.getDelayTime(), shown);
    // Checks the displayed text next to the stored value, so 14401 has to appear as 14400s and not
    // as the number passed in.
    QCOMPARE(dialog.findChild<QSpinBox *>(QStringLiteral("spinBox"))->text(),
             QStringLiteral("%1s").arg(shown));
}

void TestDialogs::filter_data()
{
    QTest::addColumn<QString>("dialogClass");
    // False means that setFilter() is not called at all, which separates the state of a new dialog
    // from the state after it was given an empty text.
    QTest::addColumn<bool>("setText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("ret");
    QTest::addColumn<QString>("written");

    // Both dialogs get the same rows because they have to read and write the filter text in the
    // same way.
    for (const char *dialogClass : {"FilterStyleDlg", "AlarmDelayDlg"}) {
        QTest::addRow("%s new", dialogClass)
                << dialogClass << false << QString() << false << false << kOffOff;
        QTest::addRow("%s empty", dialogClass)
                << dialogClass << true << QString() << false << false << kOffOff;
        // Valid JSON of the wrong shape: an array has no named members, so both boxes stay off.
        QTest::addRow("%s not an object", dialogClass)
                << dialogClass << true << QStringLiteral("[1,1]") << false << false << kOffOff;
        QTest::addRow("%s confirm only", dialogClass)
                << dialogClass << true << kOnOff << true << false << kOnOff;
        QTest::addRow("%s return only", dialogClass)
                << dialogClass << true << kOffOn << false << true << kOffOn;
        QTest::addRow("%s both", dialogClass)
                << dialogClass << true << kOnOn << true << true << kOnOn;
        // Shows that the output is written afresh and not echoed. The input has its members
        // swapped and an extra x, yet filter_return 1 and filter_confirm 0 have to come back as
        // the plain kOffOn text.
        QTest::addRow("%s other order and members", dialogClass)
                << dialogClass << true
                << QStringLiteral("{\"filter_return\":1,\"x\":1,\"filter_confirm\":0}") << false
                << true << kOffOn;
    }
}

void TestDialogs::filter()
{
    QFETCH(QString, dialogClass);
    QFETCH(bool, setText);
    QFETCH(QString, text);
    QFETCH(bool, confirm);
    QFETCH(bool, ret);
    QFETCH(QString, written);

    const auto dialog = makeDialog(dialogClass);
    // Skipped in the "new" rows, so there the boxes are read exactly as the constructor left them.
    if (setText)
        setFilter(dialog.get(), text);
    QCOMPARE(dialog->findChild<QCheckBox *>(QStringLiteral("confirm_ck"))->isChecked(), confirm);
    QCOMPARE(dialog->findChild<QCheckBox *>(QStringLiteral("return_ck"))->isChecked(), ret);
    QCOMPARE(getFilter(dialog.get()), written);
}

// A second text is applied on top of the first one, which shows what resets a box and what leaves
// it alone.
void TestDialogs::secondSetFilter_data()
{
    QTest::addColumn<QString>("dialogClass");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("written");

    for (const char *dialogClass : {"FilterStyleDlg", "AlarmDelayDlg"}) {
        // A member that is missing leaves its box as it was: from both on, a text with just
        // filter_return 0 gives confirm on and return off.
        QTest::addRow("%s clears return only", dialogClass)
                << dialogClass << kOnOn << QStringLiteral("{\"filter_return\":0}") << kOnOff;
        QTest::addRow("%s sets confirm only", dialogClass)
                << dialogClass << kOffOn << QStringLiteral("{\"filter_confirm\":1}") << kOnOn;
        // Numbers other than 0 and 1 change nothing, so 2 does not tick a box and -1 does not
        // clear one. The start state has one box on and one off, which would reveal a change in
        // either direction for the values given.
        QTest::addRow("%s 2 and -1 keep both", dialogClass)
                << dialogClass << kOnOff
                << QStringLiteral("{\"filter_confirm\":2,\"filter_return\":-1}") << kOnOff;
        // A string is not read as the number it contains: "1" has the effect of 0 and clears
        // confirm, while return, which is not mentioned, stays on.
        QTest::addRow("%s string clears", dialogClass)
                << dialogClass << kOnOn << QStringLiteral("{\"filter_confirm\":\"1\"}") << kOffOn;
        // The closing brace is missing, so the text does not parse. Its filter_confirm 0 must not
        // be applied even though it could be read before the error.
        QTest::addRow("%s broken text keeps both", dialogClass)
                << dialogClass << kOnOn << QStringLiteral("{\"filter_confirm\":0") << kOnOn;
        QTest::addRow("%s empty text keeps both", dialogClass)
                << dialogClass << kOffOn << QString() << kOffOn;
    }
}

void TestDialogs::secondSetFilter()
{
    QFETCH(QString, dialogClass);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, written);

    const auto dialog = makeDialog(dialogClass);
    setFilter(dialog.get(), first);
    setFilter(dialog.get(), second);
    QCOMPARE(getFilter(dialog.get()), written);
}

void TestDialogs::alarmDelayClosing_data()
{
    QTest::addColumn<ModalDialogHelper::Action>("action");
    QTest::addColumn<int>("result");

    // Results are those of QDialog: 1 is Accepted and 0 is Rejected. The actions are merely built
    // here; they run later, while the dialog is open.
    QTest::newRow("OK") << DialogAction::clickButton(QStringLiteral("ok")) << 1;
    QTest::newRow("Cancel") << DialogAction::clickButton(QStringLiteral("cancel")) << 0;
    QTest::newRow("Escape") << DialogAction::pressKey(Qt::Key_Escape) << 0;
    QTest::newRow("window closed") << DialogAction::closeWindow() << 0;
    QTest::newRow("close()") << DialogAction::closeWidget() << 0;
    // A shown dialog makes its first push button the default one, so Enter accepts.
    QTest::newRow("Enter in the spin box")
            << DialogAction::sequence({DialogAction::focus(QStringLiteral("spinBox")),
                                       DialogAction::pressKey(Qt::Key_Return)})
            << 1;
}

void TestDialogs::alarmDelayClosing()
{
    QFETCH(ModalDialogHelper::Action, action);
    QFETCH(int, result);

    AlarmDelayDlg dialog;
    // A value other than the initial 0, so that a dialog that lost its delay on closing would be
    // noticed below.
    dialog.setDelayTime(120);
    ModalDialogHelper helper(action);
    // exec() blocks in an event loop of its own until the dialog closes, so whatever closes it has
    // to be set up beforehand. Arming after exec() would come too late.
    helper.arm();
    QCOMPARE(dialog.exec(), result);
    // A result of 0 is also what a forced close gives, so the return value alone cannot show that
    // the action did its work; this check does.
    QVERIFY(helper.succeeded());
    QCOMPARE(helper.dialog(), &dialog);
    QVERIFY(!dialog.isVisible());
    // Closing by itself changes neither value, whichever way the dialog was closed.
    QCOMPARE(dialog.getDelayTime(), 120);
    QCOMPARE(dialog.getFilter(), kOffOff);
}

void TestDialogs::alarmDelayEditing_data()
{
    QTest::addColumn<int>("startDelay");
    QTest::addColumn<QString>("startFilter");
    QTest::addColumn<ModalDialogHelper::Action>("edit");
    QTest::addColumn<ModalDialogHelper::Action>("close");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("filter");

    const auto ok = DialogAction::clickButton(QStringLiteral("ok"));
    // A click toggles the box, so the same action ticks a box that starts off and clears one that
    // starts on, as in the row that begins with kOnOn.
    const auto tickConfirm = DialogAction::clickCheckBox(QStringLiteral("confirm_ck"));
    const auto tickReturn = DialogAction::clickCheckBox(QStringLiteral("return_ck"));

    QTest::newRow("300, confirm ticked, OK")
            << 120 << QString()
            << DialogAction::sequence({typeSeconds(QStringLiteral("300")), tickConfirm}) << ok << 1
            << 300 << kOnOff;
    QTest::newRow("both cleared, OK")
            << 60 << kOnOn << DialogAction::sequence({tickConfirm, tickReturn}) << ok << 1 << 60
            << kOffOff;
    QTest::newRow("14400 typed") << 0 << QString() << typeSeconds(QStringLiteral("14400")) << ok
                                 << 1 << 14400 << kOffOff;
    // The spin box checks each keystroke against its range. 1, 14, 144 and 1440 are accepted, the
    // final 1 would make 14401, which is above 14400, so it is dropped and 1440 remains. In the
    // next row 2000 is kept and the last 0 of 20000 is refused.
    QTest::newRow("last digit of 14401 refused")
            << 0 << QString() << typeSeconds(QStringLiteral("14401")) << ok << 1 << 1440 << kOffOff;
    QTest::newRow("last digit of 20000 refused")
            << 0 << QString() << typeSeconds(QStringLiteral("20000")) << ok << 1 << 2000 << kOffOff;
    // The range starts at 0, so a minus sign cannot begin a valid number and is dropped. The 5
    // after it is accepted, giving 5 and not 0 or 120.
    QTest::newRow("minus sign refused")
            << 120 << QString() << typeSeconds(QStringLiteral("-5")) << ok << 1 << 5 << kOffOff;
    // No key is accepted here, so the old value stays, unlike in the rows where digits replace it.
    QTest::newRow("letters refused")
            << 120 << QString() << typeSeconds(QStringLiteral("abc")) << ok << 1 << 120 << kOffOff;
    // The typed text has to be taken over as the value before Enter closes the dialog, so 45 is
    // expected together with an accepted result.
    QTest::newRow("typed, then Enter")
            << 120 << kOffOn << typeSeconds(QStringLiteral("45"))
            << DialogAction::pressKey(Qt::Key_Return) << 1 << 45 << kOffOn;
    // The dialog still reports what the user left; its caller ignores it after Cancel.
    QTest::newRow("edited, then Cancel")
            << 120 << QString()
            << DialogAction::sequence({typeSeconds(QStringLiteral("300")), tickReturn})
            << DialogAction::clickButton(QStringLiteral("cancel")) << 0 << 300 << kOffOn;
}

void TestDialogs::alarmDelayEditing()
{
    QFETCH(int, startDelay);
    QFETCH(QString, startFilter);
    QFETCH(ModalDialogHelper::Action, edit);
    QFETCH(ModalDialogHelper::Action, close);
    QFETCH(int, result);
    QFETCH(int, delay);
    QFETCH(QString, filter);

    AlarmDelayDlg dialog;
    dialog.setDelayTime(startDelay);
    dialog.setFilter(startFilter);
    // Edit and close are joined into one action because the helper is given a single one for the
    // whole exec() call; the order ensures that the edit comes first.
    ModalDialogHelper helper(DialogAction::sequence({edit, close}));
    helper.arm();
    QCOMPARE(dialog.exec(), result);
    QVERIFY(helper.succeeded());
    QCOMPARE(dialog.getDelayTime(), delay);
    QCOMPARE(dialog.getFilter(), filter);
}

void TestDialogs::spinBoxKeys_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("delay");

    QTest::newRow("up") << 120 << Qt::Key_Up << 3 << 123;
    QTest::newRow("up at maximum") << 14400 << Qt::Key_Up << 2 << 14400;
    QTest::newRow("down at zero") << 0 << Qt::Key_Down << 2 << 0;
    // Page Up moves ten steps. 14395 plus 10 would be 14405, so the value stops at 14400; in the
    // next row 5 minus 10 stops at 0 instead of wrapping round.
    QTest::newRow("page up past maximum") << 14395 << Qt::Key_PageUp << 1 << 14400;
    QTest::newRow("page down past zero") << 5 << Qt::Key_PageDown << 1 << 0;
}

void TestDialogs::spinBoxKeys()
{
    QFETCH(int, start);
    QFETCH(Qt::Key, key);
    QFETCH(int, presses);
    QFETCH(int, delay);

    AlarmDelayDlg dialog;
    dialog.setDelayTime(start);
    // The spin box gets the focus before the key is pressed, and the click on OK comes last so
    // that exec() returns 1 once the stepping is done.
    ModalDialogHelper helper(
            DialogAction::sequence({DialogAction::focus(QStringLiteral("spinBox")),
                                    DialogAction::pressKey(key, presses),
                                    DialogAction::clickButton(QStringLiteral("ok"))}));
    helper.arm();
    QCOMPARE(dialog.exec(), 1);
    QVERIFY(helper.succeeded());
    QCOMPARE(dialog.getDelayTime(), delay);
}

// This dialog has no way to confirm, so edits are expected to survive however it is closed. Every
// row therefore compares the filter text and none has a column for the result.
void TestDialogs::filterStyleClosing_data()
{
    QTest::addColumn<QString>("startFilter");
    QTest::addColumn<ModalDialogHelper::Action>("action");
    QTest::addColumn<QString>("filter");

    const auto escape = DialogAction::pressKey(Qt::Key_Escape);
    const auto tickConfirm = DialogAction::clickCheckBox(QStringLiteral("confirm_ck"));
    const auto tickReturn = DialogAction::clickCheckBox(QStringLiteral("return_ck"));

    QTest::newRow("Escape, untouched") << QString() << escape << kOffOff;
    QTest::newRow("window closed, untouched") << kOnOn << DialogAction::closeWindow() << kOnOn;
    QTest::newRow("close(), untouched") << kOffOn << DialogAction::closeWidget() << kOffOn;
    QTest::newRow("confirm ticked, Escape")
            << QString() << DialogAction::sequence({tickConfirm, escape}) << kOnOff;
    QTest::newRow("both cleared, window closed")
            << kOnOn
            << DialogAction::sequence({tickConfirm, tickReturn, DialogAction::closeWindow()})
            << kOffOff;
    // Reaches the box by keyboard instead of by mouse: Space toggles the focused check box, which
    // has to give the same filter text as a click.
    QTest::newRow("Space on return_ck, Escape")
            << QString()
            << DialogAction::sequence({DialogAction::focus(QStringLiteral("return_ck")),
                                       DialogAction::pressKey(Qt::Key_Space),
                                       escape})
            << kOffOn;
    // Without buttons Enter has nothing to press; the dialog stays until Escape.
    QTest::newRow("Enter, then Escape")
            << kOnOff << DialogAction::sequence({DialogAction::pressKey(Qt::Key_Return), escape})
            << kOnOff;
}

void TestDialogs::filterStyleClosing()
{
    QFETCH(QString, startFilter);
    QFETCH(ModalDialogHelper::Action, action);
    QFETCH(QString, filter);

    FilterStyleDlg dialog;
    dialog.setFilter(startFilter);
    ModalDialogHelper helper(action);
    helper.arm();
    // 0 here does not mean that the edits were discarded; getFilter() still reports them, as the
    // rows with a tick before Escape show.
    QCOMPARE(dialog.exec(), 0);
    QVERIFY(helper.succeeded());
    QCOMPARE(dialog.getFilter(), filter);
}

void TestDialogs::helperRejectsDialogLeftOpen()
{
    // An action that does not close the dialog must end in a rejection, not a hang.
    FilterStyleDlg dialog;
    ModalDialogHelper helper([](QDialog *) {}, 200);
    helper.arm();
    // Nothing in the action closes the dialog, so exec() can return just because the helper closes
    // it by force, which counts as a rejection.
    QCOMPARE(dialog.exec(), 0);
    QVERIFY(helper.acted());
    QVERIFY(helper.forcedClose());
    // The action did run, yet the run must not count as a success. The other modal tests rely on
    // this, since their check of succeeded() is what exposes a dialog that failed to close by
    // itself.
    QVERIFY(!helper.succeeded());
}

// Supplies main(), which creates the QApplication that widgets need and runs the slots. The moc
// file has to be included below because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

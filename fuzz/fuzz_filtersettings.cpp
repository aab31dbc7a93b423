// Filter settings texts of any shape: the first byte gives the boxes' starting states, the
// rest is the text, decoded both as UTF-8 and as Latin-1. With bit 2 of the first byte set,
// the rest instead picks the members of a JSON object whose effect on each box is known.
#include "filtersettings.h"

#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// Indexed by confirm + 2 * return; written out here so the writer is checked, not trusted.
const char *const kCanonical[] = {
        "{\"filter_confirm\":0,\"filter_return\":0}",
        "{\"filter_confirm\":1,\"filter_return\":0}",
        "{\"filter_confirm\":0,\"filter_return\":1}",
        "{\"filter_confirm\":1,\"filter_return\":1}",
};

enum Effect { Uncheck, Check, Keep };

// What a member's value does to its box, whatever the reader's code says.
struct Value
{
    const char *json;
    Effect effect;
};
const Value kValues[] = {
        {"0", Uncheck},
        {"1", Check},
        {"2", Keep},
        {"-1", Keep},
        {"3", Keep},
        {"100", Keep},
        {"1.0", Check},
        {"1e0", Check},
        {"10e-1", Check},
        {"0.0", Uncheck},
        {"-0", Uncheck},
        {"0.5", Uncheck},
        {"2147483647", Keep},
        {"-2147483648", Keep},
        {"2147483648", Uncheck},
        {"4294967297", Uncheck},
        {"true", Uncheck},
        {"false", Uncheck},
        {"null", Uncheck},
        {"\"1\"", Uncheck},
        {"\"\"", Uncheck},
        {"[]", Uncheck},
        {"[1]", Uncheck},
        {"{}", Uncheck},
        {"{\"filter_confirm\":1}", Uncheck},
};

enum Box { ConfirmBox, ReturnBox, NoBox };

struct Key
{
    const char *json;
    Box box;
    int name; // the same for spellings of one name
};
const Key kKeys[] = {
        {"\"filter_confirm\"", ConfirmBox, 0},
        {"\"filter_return\"", ReturnBox, 1},
        {"\"filter\\u005fconfirm\"", ConfirmBox, 0},
        {"\"filter_\\u0072eturn\"", ReturnBox, 1},
        {"\"Filter_Confirm\"", NoBox, 2},
        {"\"filter_return \"", NoBox, 3},
        {"\"filter_confirm\\u0000\"", NoBox, 4},
        {"\"other\"", NoBox, 5},
};

QCheckBox *confirmBox = nullptr;
QCheckBox *returnBox = nullptr;

void require(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz_filtersettings: %s\n", what);
    std::abort();
}

struct States
{
    bool confirm;
    bool ret;
    bool operator==(const States &other) const
    {
        return confirm == other.confirm && ret == other.ret;
    }
};

States read(const QString &text, States start)
{
    confirmBox->setChecked(start.confirm);
    returnBox->setChecked(start.ret);
    readFilterSettings(text, confirmBox, returnBox);
    return {confirmBox->isChecked(), returnBox->isChecked()};
}

void check(const QString &text, States start)
{
    const States first = read(text, start);
    const QString written = writeFilterSettings(first.confirm, first.ret);
    require(written == QLatin1String(kCanonical[first.confirm + 2 * first.ret]),
            "the writer's text is not the canonical text of the states read");

    require(read(text, start) == first, "reading the same text twice gave different states");
    readFilterSettings(text, confirmBox, returnBox);
    require(States{confirmBox->isChecked(), returnBox->isChecked()} == first,
            "reading the text again over its own result changed a box");

    require(read(written, {!first.confirm, !first.ret}) == first,
            "the canonical text does not read back as the states it was written from");
}

bool apply(Effect effect, bool state)
{
    return effect == Keep ? state : effect == Check;
}

// An object built from pairs of bytes (key, value). A name comes once only: which of several
// duplicates Qt 5.15's parser keeps depends on their order, and JSON leaves it open.
void checkKnownObject(const uint8_t *data, size_t size, States start)
{
    QByteArray text = "{";
    States expected = start;
    unsigned used = 0;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const Key &key = kKeys[data[i] % std::size(kKeys)];
        const Value &value = kValues[data[i + 1] % std::size(kValues)];
        if (used & (1u << key.name))
            continue;
        used |= 1u << key.name;
        if (text.size() > 1)
            text += data[i] & 0x80 ? " , " : ",";
        text += key.json;
        text += data[i + 1] & 0x80 ? " : " : ":";
        text += value.json;
        if (key.box == ConfirmBox)
            expected.confirm = apply(value.effect, start.confirm);
        else if (key.box == ReturnBox)
            expected.ret = apply(value.effect, start.ret);
    }
    text += "}";
    require(read(QString::fromUtf8(text), start) == expected,
            "a member did not have its effect on its box");
    check(QString::fromUtf8(text), start);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps argc by reference and would eat arguments meant for libFuzzer.
    static int argc = 1;
    static char *args[] = {(*argv)[0], nullptr};
    new QApplication(argc, args);
    confirmBox = new QCheckBox;
    returnBox = new QCheckBox;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const States start{(data[0] & 1) != 0, (data[0] & 2) != 0};
    if (data[0] & 4) {
        checkKnownObject(data + 1, size - 1, start);
        return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    check(QString::fromUtf8(bytes), start);
    check(QString::fromLatin1(bytes), start);
    return 0;
}

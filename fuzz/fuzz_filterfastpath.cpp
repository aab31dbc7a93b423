// The shortcut that readFilterSettings takes for the writer's own texts, against the JSON
// reading rules on the same text: both must leave the two boxes alike, from every starting
// state. The first byte picks the text: below 128 the rest is the text (UTF-8); from 128 the
// text is one of the four canonical ones, changed by the rest, two bytes an edit (position,
// character), so that the inputs stay close to what the shortcut looks at.
#include "filtersettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
QApplication *application()
{
    static int argc = 1;
    static char name[] = "fuzz_filterfastpath";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return app;
}

QString textOf(const uint8_t *data, size_t size)
{
    if (data[0] < 128)
        return QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const int which = data[0] & 3;
    QString text = writeFilterSettings(which & 1, which & 2);
    for (size_t i = 1; i + 1 < size; i += 2) {
        const int at = data[i] % (text.size() + 1);
        const QChar c = QLatin1Char(char(data[i + 1]));
        switch ((data[i] >> 6) & 3) {
        case 0:
            text.insert(at, c);
            break;
        case 1:
            if (at < text.size())
                text.remove(at, 1);
            break;
        default:
            if (at < text.size())
                text[at] = c;
            break;
        }
    }
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    application();
    static bool writerChecked = false;
    if (!writerChecked) {
        for (int i = 0; i < 4; ++i) {
            if (writeFilterSettings(i & 1, i & 2) != writeCanonical(i & 1, i & 2)) {
                std::fprintf(stderr,
                             "writeFilterSettings(%d, %d) differs from its rules\n",
                             i & 1,
                             (i & 2) >> 1);
                std::abort();
            }
        }
        writerChecked = true;
    }
    if (size == 0)
        return 0;

    const QString text = textOf(data, size);
    for (int start = 0; start < 4; ++start) {
        QCheckBox fastConfirm, fastReturn, jsonConfirm, jsonReturn;
        fastConfirm.setChecked(start & 1);
        jsonConfirm.setChecked(start & 1);
        fastReturn.setChecked(start & 2);
        jsonReturn.setChecked(start & 2);
        readFilterSettings(text, &fastConfirm, &fastReturn);
        readFilterSettingsByJson(text, &jsonConfirm, &jsonReturn);
        if (fastConfirm.isChecked() != jsonConfirm.isChecked()
            || fastReturn.isChecked() != jsonReturn.isChecked()) {
            std::fprintf(stderr,
                         "the shortcut and the JSON rules differ on %s\n",
                         text.toUtf8().constData());
            std::abort();
        }
    }
    return 0;
}

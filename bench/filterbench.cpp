// Reading a stored filter settings text, against Qt's JSON parser alone on the same text.
#include "filtersettings.h"
#include "paired.h"

#include <QCheckBox>
#include <QJsonDocument>

namespace {

const QString kCanonical = QStringLiteral("{\"filter_confirm\":1,\"filter_return\":0}");
constexpr int kRound = 100;

void readFilter(benchmark::State &state)
{
    QCheckBox confirm;
    QCheckBox ret;
    const QByteArray bytes = kCanonical.toUtf8();
    runPaired(
            state,
            [&] {
                return timed([&] {
                    for (int i = 0; i < kRound; ++i)
                        readFilterSettings(kCanonical, &confirm, &ret);
                });
            },
            [&] {
                return timed([&] {
                    for (int i = 0; i < kRound; ++i) {
                        QJsonDocument document = QJsonDocument::fromJson(bytes);
                        benchmark::DoNotOptimize(document);
                    }
                });
            },
            kRound,
            kRound);
    if (!confirm.isChecked() || ret.isChecked())
        state.SkipWithError("the canonical text was not read");
}

} // namespace

BENCHMARK(readFilter)->Name("readFilterSettings")->UseManualTime()->Repetitions(15);

// A headless run's input bytes: whatever the file's size against the one it
// was opened with, every byte appended reads back, and giving back the
// blocks below an offset leaves every byte above it as it was.
#include <QTest>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "world/uo_inputbytes.h"

using namespace flumo;

namespace {

constexpr std::size_t gi_mib = std::size_t{1} << 20;

// Bytes that differ from one place to the next and are never zero.
std::string uf_pattern(std::size_t ai_size) {
    std::string ls_bytes(ai_size, '\0');
    for (std::size_t li = 0; li < ai_size; ++li) {
        ls_bytes[li] = static_cast<char>('a' + (li * 7 + li / 4093) % 26);
    }
    return ls_bytes;
}

} // namespace

class tst_uo_inputbytes : public QObject {
    Q_OBJECT

  private slots:
    void holdsAndGivesBack_data() {
        QTest::addColumn<qulonglong>("expected"); // the size the file was opened with
        QTest::addColumn<qulonglong>("size");     // the bytes it then gave
        QTest::addColumn<qulonglong>("done");     // where the reading is done below
        QTest::addColumn<bool>("givenback");      // a whole block below it went back
        QTest::newRow("empty") << 0ull << 0ull << 0ull << false;
        QTest::newRow("as opened") << qulonglong{40 * gi_mib} << qulonglong{40 * gi_mib}
                                   << qulonglong{33 * gi_mib + 5} << true;
        QTest::newRow("shrank, less than a block done")
            << qulonglong{40 * gi_mib} << qulonglong{3 * gi_mib + 1} << qulonglong{3 * gi_mib}
            << false;
        QTest::newRow("grew within the room") << qulonglong{10 * gi_mib} << qulonglong{30 * gi_mib}
                                              << qulonglong{17 * gi_mib} << true;
        QTest::newRow("grew past the room, kept whole")
            << 0ull << qulonglong{50 * gi_mib} << qulonglong{20 * gi_mib} << false;
    }
    void holdsAndGivesBack() {
        QFETCH(qulonglong, expected);
        QFETCH(qulonglong, size);
        QFETCH(qulonglong, done);
        QFETCH(bool, givenback);
        const std::string ls_file = uf_pattern(size);
        uo_inputbytes lo_bytes(expected);
        // In reads of odd sizes, as a file gives them.
        for (std::size_t li_at = 0; li_at < ls_file.size();) {
            const std::size_t li_n = std::min<std::size_t>(65536 + 17, ls_file.size() - li_at);
            lo_bytes.append(ls_file.data() + li_at, li_n);
            li_at += li_n;
        }
        QVERIFY(lo_bytes.uf_bytes() == ls_file);
        lo_bytes.donebelow(done);
        const std::string_view ls_held = lo_bytes.uf_bytes();
        QCOMPARE(ls_held.size(), ls_file.size());
        QVERIFY(ls_held.substr(done) == std::string_view(ls_file).substr(done));
        // Given-back pages read as zeros; the pattern has none.
        QCOMPARE(!ls_held.empty() && ls_held.front() == '\0', givenback);
    }
};

QTEST_APPLESS_MAIN(tst_uo_inputbytes)
#include "tst_uo_inputbytes.moc"

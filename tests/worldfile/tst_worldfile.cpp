// The World file codec: the writer's bytes, the field stream's reading rules,
// and reading whole files up to the point where the main window takes over.
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>

#include "worldfile/uo_fieldstream.h"
#include "worldfile/uo_recordcount.h"
#include "worldfile/uo_worlddata.h"

using namespace flumo;

// Takes World file bytes through the writer, the field reader, the whole-file reader and the
// record counter, and checks each against literal expectations or against another route to the
// same result. uf_readworld on bytes in memory, without threads, is the yardstick for the readings
// in pieces, in parts and into a sink. uf_summary turns the records into one string to compare,
// and writing a reading back with uf_writeworld brings the settings and numbers into the
// comparison as well. Readings that must show which settings the file supplied start from
// uf_before.
Q_DECLARE_METATYPE(flumo::ge_readend)
Q_DECLARE_METATYPE(flumo::ge_number)

namespace {

// The three head lines of a World file with the default settings.
const QByteArray gs_head = "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n";

// A file that cannot be opened gives a warning and an empty string, not a failure. Since no bytes
// at all read as a complete World, a caller has to notice the empty string itself or expect
// records that an empty World lacks.
std::string uf_file(const char* as_name) {
    const QString ls_path = QFINDTESTDATA(QString("files/") + as_name);
    QFile lo_file(ls_path);
    if (!lo_file.open(QIODevice::ReadOnly)) {
        qWarning("test file %s not found", as_name);
        return {};
    }
    return lo_file.readAll().toStdString();
}

// Every field of the stream, joined by '|', until the data ends.
std::string uf_fields(const std::string& as_bytes) {
    uo_fieldreader lo_in(as_bytes);
    std::string ls_out, ls_field;
    int li_guard = 0;
    // The guard ends the loop after 999 fields, so a reader that never reports the end of its data
    // makes a wrong string and not a hanging test.
    while (lo_in.uf_readfield(ls_field) && ++li_guard < 1000) {
        ls_out += ls_field + "|";
    }
    return ls_out;
}

// The records read, one letter and the names: "m[ 0]s[ 0> 1]".
std::string uf_summary(const uo_worldread& ao_read) {
    // Only the kind, the order and the names go into the string. Numbers and flags have to be
    // compared separately, and two readings with equal summaries may still differ in them.
    std::string ls_out;
    for (const uo_worldrecord& lo_record : ao_read.io_records) {
        if (const auto* lo_mass = std::get_if<uo_massrecord>(&lo_record)) {
            ls_out += "m[" + lo_mass->is_name + "]";
        } else {
            // Whatever is not a mass is taken for a spring; std::get would throw here if the
            // variant held a third kind of record.
            const auto& lo_spring = std::get<uo_springrecord>(lo_record);
            ls_out += "s[" + lo_spring.is_mass1 + ">" + lo_spring.is_mass2 + "]";
        }
    }
    return ls_out;
}

// A settings record that differs from the defaults everywhere, to see which
// fields a read left alone.
uo_worldsettings uf_before() {
    // The numbers are unlike those the head tests expect from a file (.5 and 1, or .123 and -1),
    // so a setting that was left alone cannot pass for one that was read.
    uo_worldsettings lo_set;
    lo_set.id_k = 0.111;
    lo_set.id_gravity = 2.222;
    lo_set.id_phase = 3.333;
    lo_set.id_amp = 0.444;
    lo_set.id_drag = 0.555;
    lo_set.ii_direction = -7;
    lo_set.ii_gravity = -8;
    lo_set.ib_autoreverse = false;
    lo_set.ib_gravityactsdown = true;
    return lo_set;
}

// A sink that keys masses by name as a World does (a mass without a name
// under a made key), refusing a name it holds, a spring to a mass it does
// not, and, for another reason, the record at ii_refuseat and all after it.
// It lists what it took as uf_summary does.
class uo_testsink : public uo_recordsink {
  public:
    // ai_refuseat is the number of records taken before the sink refuses on its own account: with
    // 2 it takes two records and refuses the third. A number beyond the records of the file means
    // that it never does so.
    explicit uo_testsink(std::size_t ai_refuseat) : ii_refuseat(ai_refuseat) {}
    void settings(const uo_worldsettings& ao_settings) override { io_settings = ao_settings; }
    ge_take uf_take(const uo_massrecord& ao_mass) override {
        // This comes before the name check, so at the refusal point the answer is ge_take::refused
        // even for a mass whose name is already held, and no made key is used up.
        if (uf_refused()) {
            return ge_take::refused;
        }
        // Nameless masses get " made0", " made1" and so on, which keeps two of them from
        // colliding. A later mass in the file that is itself called " made0" would then be refused
        // with samename.
        const std::string ls_key =
            ao_mass.is_name.empty() ? " made" + std::to_string(ii_made++) : ao_mass.is_name;
        if (!io_names.insert(ls_key).second) {
            return uf_refuse(ge_take::samename);
        }
        // The name as read goes into is_taken, not the made key, so a nameless mass shows as "m[]"
        // just as uf_summary writes it.
        return uf_took("m[" + ao_mass.is_name + "]");
    }
    ge_take uf_take(const uo_springrecord& ao_spring) override {
        if (uf_refused()) {
            return ge_take::refused;
        }
        // The first mass is checked before the second, so a spring with both ends unknown is
        // answered with nomass1.
        if (!io_names.count(ao_spring.is_mass1)) {
            return uf_refuse(ge_take::nomass1);
        }
        if (!io_names.count(ao_spring.is_mass2)) {
            return uf_refuse(ge_take::nomass2);
        }
        return uf_took("s[" + ao_spring.is_mass1 + ">" + ao_spring.is_mass2 + "]");
    }
    // Adds to the caller's set without clearing it, made keys included. A reading that goes on
    // checking names by itself can learn from this which names the sink holds.
    void names(std::unordered_set<std::string>& ao_names) const override {
        ao_names.insert(io_names.begin(), io_names.end());
    }

    uo_worldsettings io_settings;
    std::string is_taken;
    std::size_t ii_taken = 0;

  private:
    // ii_taken counts taken records only, so it stands still once one is refused. ib_refused makes
    // any refusal final, also one that came through uf_refuse for a name: every later record gets
    // ge_take::refused, and what was taken is an unbroken run from the start.
    bool uf_refused() {
        if (ib_refused || ii_taken == ii_refuseat) {
            ib_refused = true;
        }
        return ib_refused;
    }
    ge_take uf_refuse(ge_take ae_why) {
        ib_refused = true;
        return ae_why;
    }
    ge_take uf_took(const std::string& as_record) {
        is_taken += as_record;
        ++ii_taken;
        return ge_take::taken;
    }
    std::size_t ii_refuseat;
    std::unordered_set<std::string> io_names;
    int ii_made = 0;
    bool ib_refused = false;
};

// The records stand in file order, with the masses before the spring that names them, because a
// reading stops at a spring whose mass it has not met. The numbers of a mass are x, y and the two
// velocities; those of a spring are its start length and, after the muscle flag, its phase.
uo_worlddata uf_example() {
    uo_worlddata lo_world;
    lo_world.io_records.emplace_back(uo_massrecord{" 0", 1200, 960, 0, 0, false});
    lo_world.io_records.emplace_back(uo_massrecord{" 1", 2400, 960, 0, 0, true});
    lo_world.io_records.emplace_back(uo_springrecord{" 0", " 0", " 1", 1200, false, 0});
    return lo_world;
}

} // namespace

// Qt Test calls each slot once for every row of its _data function. QVERIFY and QCOMPARE return
// from the slot when they fail, so a later line such as a std::get on a record may rely on the
// checks above it.
class tst_worldfile : public QObject {
    Q_OBJECT
  private slots:
    // ---- writer ----
    void formatreal_data() {
        // The rows fix the number format: at most 15 significant digits, no zero before the point,
        // no sign on zero, and an exponent of at least two digits for values outside the range
        // that is written plainly.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("whole") << 1200.0 << "1200";
        QTest::newRow("negative whole") << -1.0 << "-1";
        QTest::newRow("below one") << 0.2 << ".2";
        QTest::newRow("negative below one") << -0.75 << "-.75";
        // In binary the sum is 0.30000000000000004; the stray digit lies beyond the 15th and is
        // gone after rounding.
        QTest::newRow("sum rounds to 15 digits") << (0.1 + 0.2) << ".3";
        QTest::newRow("third") << (1.0 / 3.0) << ".333333333333333";
        QTest::newRow("two thirds rounds up") << (2.0 / 3.0) << ".666666666666667";
        QTest::newRow("mixed") << 700.25 << "700.25";
        QTest::newRow("period") << 6.2831854 << "6.2831854";
        QTest::newRow("15 digits whole") << 123456789012345.0 << "123456789012345";
        QTest::newRow("1E+15") << 1e15 << "1E+15";
        // The value is below 1E+15, but rounding to 15 digits carries it up to that. The choice
        // between plain and exponent form therefore has to follow the rounding, or 16 digits would
        // be written.
        QTest::newRow("rounds up into exponent form") << 999999999999999.9 << "1E+15";
        QTest::newRow("large mantissa") << -1.5e20 << "-1.5E+20";
        QTest::newRow("three exponent digits") << 1e100 << "1E+100";
        // The lower edge of plain form: .00001 is written out, while the next row, 1.25e-6,
        // already takes an exponent.
        QTest::newRow("smallest fixed") << 1e-5 << ".00001";
        QTest::newRow("small") << 1.25e-6 << "1.25E-06";
        QTest::newRow("negative small") << -2e-7 << "-2E-07";
        // The full value is 1.7976931348623157E+308, so the 15th digit is rounded up from 1 to 2.
        QTest::newRow("largest") << std::numeric_limits<double>::max() << "1.79769313486232E+308";
        QTest::newRow("smallest subnormal")
            << std::numeric_limits<double>::denorm_min() << "4.94065645841247E-324";
    }
    void formatreal() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(uf_formatreal(value)), text);
    }

    void workedExampleByteForByte() {
        std::string ls_text, ls_error;
        QVERIFY(uf_writeworld(uf_example(), ls_text, ls_error));
        QCOMPARE(QByteArray::fromStdString(ls_text),
                 QByteArray("\"Flumo! 1.2.1\"\r\n"
                            ".2,1,0,.25,.1,1,1,0,0\r\n"
                            "#TRUE#,#TRUE#,#FALSE#\r\n"
                            "\"mass\"\r\n"
                            "\" 0\",1200,960,0,0,#FALSE#\r\n"
                            "\"mass\"\r\n"
                            "\" 1\",2400,960,0,0,#TRUE#\r\n"
                            "\"spring\"\r\n"
                            "\" 0\",\" 0\",\" 1\",1200,#FALSE#,0\r\n"
                            "\"...\"\r\n"));
        // Ties the literal above to the stored file, so the reading test that uses example.flm
        // starts from exactly the bytes the writer makes.
        QCOMPARE(ls_text, uf_file("example.flm"));
    }

    // The settings line has nine fields, but only seven come from uo_worldsettings; the writer
    // adds the two closing zeros itself, and likewise the third flag. Without records the end
    // marker follows the head at once.
    void writesSettingsAndFlagsAsHeld() {
        uo_worlddata lo_world;
        lo_world.io_settings = uf_before();
        lo_world.io_settings.ib_autoreverse = false;
        lo_world.io_settings.ib_gravityactsdown = false;
        std::string ls_text, ls_error;
        QVERIFY(uf_writeworld(lo_world, ls_text, ls_error));
        QCOMPARE(QByteArray::fromStdString(ls_text),
                 QByteArray("\"Flumo! 1.2.1\"\r\n"
                            ".111,2.222,3.333,.444,.555,-7,-8,0,0\r\n"
                            "#FALSE#,#FALSE#,#FALSE#\r\n"
                            "\"...\"\r\n"));
    }

    // Whatever the writer wrote reads back to the same World, and writing
    // that World again gives the same bytes.
    void roundTrip() {
        uo_worlddata lo_world;
        lo_world.io_settings = {0.123, 3.999, 6.2831853, 1, 0, -1, -1, false, false};
        lo_world.io_records.emplace_back(
            uo_massrecord{" 0", 1e-7, 9876.54321, -1.5e14, 2.0 / 3.0, false});
        // The name needs its quotes for three reasons: a bare field loses its leading blanks and
        // its trailing blank, and ends at the comma. The numbers cover the first value in exponent
        // form and a negative zero, which is written as 0.
        lo_world.io_records.emplace_back(
            uo_massrecord{"  lead, comma ", -0.75, 0.2, 1e15, -0.0, true});
        // This name has to be written bare. In quotes it would end at its inner quote and read
        // back as "q", whereas a bare field keeps a quote that is not its first character.
        lo_world.io_records.emplace_back(uo_massrecord{"q\"uote", 1, 2, 3, 4, false});
        lo_world.io_records.emplace_back(uo_massrecord{"two\r\nlines", 5, 6, 7, 8, false});
        lo_world.io_records.emplace_back(
            uo_springrecord{" 4", " 0", "q\"uote", 1234.5, true, -1.25});
        lo_world.io_records.emplace_back(
            uo_springrecord{" 9", "two\r\nlines", "  lead, comma ", 0.5, false, 2.5});

        std::string ls_first, ls_error;
        QVERIFY2(uf_writeworld(lo_world, ls_first, ls_error), ls_error.c_str());
        const uo_worldread lo_read = uf_readworld(ls_first, uo_worldsettings{});
        QCOMPARE(lo_read.ie_end, ge_readend::complete);
        // A reading that kept the order, the kinds and the odd characters of the names gives
        // exactly this string, which also proves that records 0 and 4 hold the kinds fetched from
        // them below.
        QCOMPARE(uf_summary(lo_read), std::string("m[ 0]m[  lead, comma ]m[q\"uote]m[two\r\nlines]"
                                                  "s[ 0>q\"uote]s[two\r\nlines>  lead, comma ]"));
        const uo_worldsettings& lo_set = lo_read.io_settings;
        QCOMPARE(lo_set.id_k, 0.123);
        QCOMPARE(lo_set.id_phase, 6.2831853);
        QCOMPARE(lo_set.ii_direction, std::int16_t(-1));
        QCOMPARE(lo_set.ib_gravityactsdown, false);
        const auto& lo_mass = std::get<uo_massrecord>(lo_read.io_records[0]);
        QCOMPARE(lo_mass.id_x, 1e-7);
        QCOMPARE(lo_mass.id_velX, -1.5e14);
        // Two thirds come back as the 15 digits that were written, not as the double that was
        // held, so the same World means the same to 15 digits.
        QCOMPARE(lo_mass.id_velY, 0.666666666666667);
        const auto& lo_spring = std::get<uo_springrecord>(lo_read.io_records[4]);
        QCOMPARE(lo_spring.is_name, std::string(" 4"));
        QCOMPARE(lo_spring.id_startlength, 1234.5);
        QVERIFY(lo_spring.ib_muscle);
        QCOMPARE(lo_spring.id_phase, -1.25);

        uo_worlddata lo_again;
        lo_again.io_settings = lo_read.io_settings;
        lo_again.io_records = lo_read.io_records;
        std::string ls_second;
        QVERIFY(uf_writeworld(lo_again, ls_second, ls_error));
        // The strict check of the numbers: QCOMPARE allows doubles a small relative difference,
        // but the bytes must be equal. They can be, because a value already rounded to 15 digits
        // is written with the same digits again.
        QCOMPARE(QByteArray::fromStdString(ls_second), QByteArray::fromStdString(ls_first));
    }

    // Every name a file can hold is written back so that it reads the same.
    void namesFromFilesWriteBackUnchanged() {
        // The file has to be in the writer's own layout, since the last check compares its bytes
        // with what is written back. That also fixes which names are put in quotes and which are
        // left bare.
        const std::string ls_bytes = uf_file("oddnames.flm");
        const uo_worldread lo_read = uf_readworld(ls_bytes, uo_worldsettings{});
        QCOMPARE(lo_read.ie_end, ge_readend::complete);
        QCOMPARE(uf_summary(lo_read),
                 std::string("m[q\"uote]m[  lead, comma]s[q\"uote>  lead, comma]"));
        uo_worlddata lo_world{lo_read.io_settings, lo_read.io_records};
        std::string ls_text, ls_error;
        QVERIFY(uf_writeworld(lo_world, ls_text, ls_error));
        QCOMPARE(QByteArray::fromStdString(ls_text), QByteArray::fromStdString(ls_bytes));
    }

    void writerRefusesWhatCannotReadBack_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("why");
        const double ld_inf = std::numeric_limits<double>::infinity();
        QTest::newRow("infinity") << ld_inf << " 0"
                                  << "not finite";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << " 0"
                             << "not finite";
        // Neither form can hold this name: bare, it would end at the comma; in quotes, it would
        // end at the inner quote and read back as "a".
        QTest::newRow("quote and comma") << 1.0 << "a\",b"
                                         << "double quote";
        // Bare, the leading blank would be lost; in quotes, the field would read back as a blank
        // and "a" alone.
        QTest::newRow("quote and leading blank") << 1.0 << " a\"b"
                                                 << "double quote";
        // Written bare, the first character would open a quoted field and so vanish from the name.
        QTest::newRow("opening quote") << 1.0 << "\"ab"
                                       << "double quote";
    }
    void writerRefusesWhatCannotReadBack() {
        QFETCH(double, value);
        QFETCH(QString, name);
        QFETCH(QString, why);
        uo_worlddata lo_world = uf_example();
        // The record changed is the second mass, which the spring names as " 1". Renaming it
        // leaves that spring without its mass, and in the number rows repeats the first mass's
        // name, yet the reason given must still be the number or the quote.
        std::get<uo_massrecord>(lo_world.io_records[1]).id_velY = value;
        std::get<uo_massrecord>(lo_world.io_records[1]).is_name = name.toStdString();
        // Old text in the target shows that a refused write empties it, so a caller cannot store
        // half a World or a former one by mistake.
        std::string ls_text = "old", ls_error;
        QVERIFY(!uf_writeworld(lo_world, ls_text, ls_error));
        QVERIFY(ls_text.empty());
        QVERIFY2(QString::fromStdString(ls_error).contains(why), ls_error.c_str());
    }

    // ---- field stream ----
    void fieldStream_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("fields");
        QTest::newRow("commas") << QByteArray("a,b,c") << QByteArray("a|b|c|");
        // The CR LF after c ends that field and starts no new one, so the data gives three fields
        // and not four.
        QTest::newRow("line end only separates")
            << QByteArray("a,b\r\nc\r\n") << QByteArray("a|b|c|");
        QTest::newRow("LF and lone CR") << QByteArray("a\nb\rc") << QByteArray("a|b|c|");
        QTest::newRow("blanks before skipped") << QByteArray("  a,\tb") << QByteArray("a|b|");
        QTest::newRow("trailing blanks dropped") << QByteArray("a  ,b \r\n") << QByteArray("a|b|");
        QTest::newRow("blanks inside quotes kept")
            << QByteArray("\" a b \",c") << QByteArray(" a b |c|");
        // Once the closing quote is reached, everything up to the comma is dropped, even a second
        // quoted text, which does not become a field or join the first.
        QTest::newRow("after closing quote skipped")
            << QByteArray("\"a\" junk \"x\",b") << QByteArray("a|b|");
        QTest::newRow("quoted comma") << QByteArray("\"a,b\",c") << QByteArray("a,b|c|");
        QTest::newRow("quote runs over line end")
            << QByteArray("\"a\r\nb\",c") << QByteArray("a\r\nb|c|");
        QTest::newRow("unclosed quote runs to the end")
            << QByteArray("\"a,b\r\nc") << QByteArray("a,b\r\nc|");
        QTest::newRow("inner quote of a bare field")
            << QByteArray("a\"b,c") << QByteArray("a\"b|c|");
        // The first line end closes "a" and the second closes a field with nothing in it. This is
        // how an empty line can stand where a keyword is expected and end a World file.
        QTest::newRow("empty line is one empty field")
            << QByteArray("a\r\n\r\nb") << QByteArray("a||b|");
        QTest::newRow("blank line is one empty field")
            << QByteArray("a\r\n  \r\nb") << QByteArray("a||b|");
        QTest::newRow("empty fields between commas") << QByteArray(",,a") << QByteArray("||a|");
        // No field follows the last comma because no data does; in the row above, a comma with
        // more data behind it does give an empty field.
        QTest::newRow("comma at the very end") << QByteArray("a,") << QByteArray("a|");
        QTest::newRow("empty quotes") << QByteArray("\"\",a") << QByteArray("|a|");
        // Bytes above 127 and control bytes pass through unchanged. They are no valid UTF-8, so
        // the columns are QByteArray and not QString, which would alter them.
        QTest::newRow("bytes kept")
            << QByteArray("\"\xff\x01\xe9\",\x80") << QByteArray("\xff\x01\xe9|\x80|");
        QTest::newRow("nothing") << QByteArray() << QByteArray();
    }
    void fieldStream() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, fields);
        QCOMPARE(QByteArray::fromStdString(uf_fields(bytes.toStdString())), fields);
    }

    void readnumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ge_number>("kind");
        QTest::addColumn<double>("value");
        QTest::newRow(".2") << ".2" << ge_number::number << 0.2;
        QTest::newRow("0.2") << "0.2" << ge_number::number << 0.2;
        QTest::newRow("-.75") << "-.75" << ge_number::number << -0.75;
        QTest::newRow("+3") << "+3" << ge_number::number << 3.0;
        QTest::newRow("2.") << "2." << ge_number::number << 2.0;
        QTest::newRow("exponent") << "1.5E+20" << ge_number::number << 1.5e20;
        QTest::newRow("small exponent") << "2e-7" << ge_number::number << 2e-7;
        QTest::newRow("blanks around") << "  12  " << ge_number::number << 12.0;
        // A number too small for a double counts as a number and becomes 0, while one too large is
        // nonfinite.
        QTest::newRow("underflow") << "1E-400" << ge_number::number << 0.0;
        // The digits are zero, so the value is 0 however large the exponent is. Judging by the
        // exponent alone would call this an overflow.
        QTest::newRow("zero, huge exponent") << "0E+99999999999" << ge_number::number << 0.0;
        QTest::newRow("overflow") << "1E+400" << ge_number::nonfinite << 0.0;
        QTest::newRow("negative overflow") << "-1.8e308" << ge_number::nonfinite << 0.0;
        QTest::newRow("long overflow") << "123456789e999999999999" << ge_number::nonfinite << 0.0;
        QTest::newRow("inf") << "inf" << ge_number::nonfinite << 0.0;
        QTest::newRow("-Infinity") << "-Infinity" << ge_number::nonfinite << 0.0;
        QTest::newRow("NaN") << "NaN" << ge_number::nonfinite << 0.0;
        QTest::newRow("1.#INF") << "1.#INF" << ge_number::nonfinite << 0.0;
        QTest::newRow("text") << "abc" << ge_number::notnumber << 0.0;
        QTest::newRow("empty") << "" << ge_number::notnumber << 0.0;
        QTest::newRow("point alone") << "." << ge_number::notnumber << 0.0;
        QTest::newRow("two points") << "1.2.3" << ge_number::notnumber << 0.0;
        // The whole field has to be a number; the 12 at its start is not used.
        QTest::newRow("number then text") << "12abc" << ge_number::notnumber << 0.0;
        QTest::newRow("exponent without digits") << "1e" << ge_number::notnumber << 0.0;
        // The C library's strtod would read this as 16, so its verdict alone does not match the
        // rule kept here.
        QTest::newRow("hex") << "0x10" << ge_number::notnumber << 0.0;
        QTest::newRow("boolean") << "#TRUE#" << ge_number::notnumber << 0.0;
    }
    void readnumber() {
        QFETCH(QString, text);
        QFETCH(ge_number, kind);
        QFETCH(double, value);
        // 99 is expected in no row, so it shows that the target is set in every case: to 0 when
        // the text is nonfinite or no number.
        double ld_value = 99;
        QCOMPARE(uf_readnumber(text.toStdString(), ld_value), kind);
        QCOMPARE(ld_value, value);
    }

    // A failing read consumes its field and leaves the target alone; the
    // next read goes on with the following field.
    void typedReads() {
        // The checks below follow the order of these fields, one read for each. A read added in
        // the middle shifts all that come after it, so the list and the calls have to change
        // together.
        const std::string ls_bytes = "32767,-32768,32768,-32769,2.5,3.5,abc,1E+400,5,"
                                     "#TRUE#,#FALSE#,#true#,1,0,x,.5,inf,-7.25";
        uo_fieldreader lo_in(ls_bytes);
        std::int16_t li = 11;
        QVERIFY(lo_in.uf_readint(li) && li == 32767);
        QVERIFY(lo_in.uf_readint(li) && li == -32768);
        // A value that neither of the next two fields could give, so an unchanged 11 proves that
        // both failing reads left it alone.
        li = 11;
        QVERIFY(!lo_in.uf_readint(li));
        QVERIFY(!lo_in.uf_readint(li));
        QCOMPARE(li, std::int16_t(11));
        QVERIFY(lo_in.uf_readint(li) && li == 2); // halves to even
        QVERIFY(lo_in.uf_readint(li) && li == 4);
        QVERIFY(lo_in.uf_readint(li) && li == 0); // text reads as 0
        // 1E+400 fails although plain text reads as 0: a number that does not fit is an error, a
        // field that is no number is not. The 0 checked next is the one left by "abc".
        QVERIFY(!lo_in.uf_readint(li));
        QCOMPARE(li, std::int16_t(0));
        QVERIFY(lo_in.uf_readint(li) && li == 5);

        bool lb = false;
        QVERIFY(lo_in.uf_readbool(lb) && lb);
        QVERIFY(lo_in.uf_readbool(lb) && !lb);
        // Set to true so that the false has to come from the field "#true#"; the same is done
        // before the last flag, "x".
        lb = true;
        QVERIFY(lo_in.uf_readbool(lb) && !lb); // the spelling is exact
        QVERIFY(lo_in.uf_readbool(lb) && lb);
        QVERIFY(lo_in.uf_readbool(lb) && !lb);
        lb = true;
        QVERIFY(lo_in.uf_readbool(lb) && !lb);

        double ld = 1;
        QVERIFY(lo_in.uf_readreal(ld) && ld == 0.5);
        // "inf" is consumed although it fails, so the next read gets -7.25, and .5 stays in the
        // target meanwhile.
        QVERIFY(!lo_in.uf_readreal(ld));
        QCOMPARE(ld, 0.5);
        QVERIFY(lo_in.uf_readreal(ld) && ld == -7.25);
        QVERIFY(lo_in.uf_atend());
        // At the end of the data every kind of read fails and leaves its target as it was. The
        // reading of records depends on being able to tell this from an empty field, which
        // succeeds.
        QVERIFY(!lo_in.uf_readreal(ld));
        QVERIFY(!lo_in.uf_readbool(lb));
        std::string ls = "kept";
        QVERIFY(!lo_in.uf_readstring(ls));
        QCOMPARE(ls, std::string("kept"));
    }

    // ---- whole files ----
    void readFiles_data() {
        // The "keyword" column is the text that stood where a record keyword was expected; it is
        // empty when the reading ended for another reason.
        QTest::addColumn<QString>("file");
        QTest::addColumn<ge_readend>("end");
        QTest::addColumn<QString>("records");
        QTest::addColumn<QString>("keyword");
        const auto lo_c = ge_readend::complete;
        const auto lo_s = ge_readend::stopped;
        const auto lo_i = ge_readend::invalid;
        QTest::newRow("worked example") << "example.flm" << lo_c << "m[ 0]m[ 1]s[ 0> 1]"
                                        << "";
        QTest::newRow("empty file") << "empty.flm" << lo_c << ""
                                    << "";
        QTest::newRow("missing file") << "" << lo_c << ""
                                      << "";
        QTest::newRow("head lines and marker") << "headonly.flm" << lo_c << ""
                                               << "";
        // When the file ends within or right after its head, no keyword follows, and the title is
        // what is_keyword reports. With a record behind the head, an end without a marker counts
        // as complete, as nomarker.flm shows.
        QTest::newRow("ends after title") << "endsaftertitle.flm" << lo_i << ""
                                          << "Flumo! 1.2.1";
        QTest::newRow("ends after settings") << "endsaftersettings.flm" << lo_i << ""
                                             << "Flumo! 1.2.1";
        QTest::newRow("ends after flags") << "endsafterflags.flm" << lo_i << ""
                                          << "Flumo! 1.2.1";
        QTest::newRow("no end marker") << "nomarker.flm" << lo_c << "m[ 0]m[ 1]s[ 0> 1]"
                                       << "";
        QTest::newRow("empty line ends it") << "emptyline.flm" << lo_c << "m[ 0]"
                                            << "";
        // The title is not compared with anything, so a file with a different one reads normally.
        QTest::newRow("another title") << "othertitle.flm" << lo_c << "m[ 0]"
                                       << "";
        // Keywords are exact in case. The mass read before the unknown word is still in
        // io_records, although the file as a whole is invalid.
        QTest::newRow("Mass") << "wrongcase.flm" << lo_i << "m[ 0]"
                              << "Mass";
        // The reading stops at the spring in question and keeps all records before it, which is
        // why the end is stopped and not invalid.
        QTest::newRow("spring to a missing mass")
            << "missingmass.flm" << lo_s << "m[ 0]m[ 1]s[ 0> 1]"
            << "";
        QTest::newRow("repeated mass name") << "repeatedmass.flm" << lo_s << "m[ 0]m[ 1]"
                                            << "";
        // The World gives the nameless mass a key; a spring may name it by that
        // key, which only the World can check, but a name used twice stops.
        QTest::newRow("empty mass name") << "emptyname.flm" << lo_s << "m[ 0]m[]s[ 0> 1]"
                                         << "";
        // A number that overflows makes the file invalid and not merely stopped; the record it
        // belongs to is dropped, the one before it stays.
        QTest::newRow("overflow in a record") << "overflowmass.flm" << lo_i << "m[ 0]"
                                              << "";
        QTest::newRow("spring names play no part")
            << "muscles.flm" << lo_c << "m[ 0]m[ 1]m[ 2]s[ 0> 1]s[ 1> 2]s[ 2> 0]"
            << "";
        QTest::newRow("fields wherever they stand")
            << "looselayout.flm" << lo_c << "m[a, b]m[ 0x]s[a, b> 0x]"
            << "";
    }
    void readFiles() {
        QFETCH(QString, file);
        QFETCH(ge_readend, end);
        QFETCH(QString, records);
        QFETCH(QString, keyword);
        const std::string ls_bytes = file.isEmpty() ? std::string() : uf_file(file.toUtf8());
        // uf_file gives no bytes when a file is not found, and no bytes read as complete. Only
        // empty.flm may be empty, so any other file that is absent fails here and not with a
        // puzzling result below.
        QVERIFY(file.isEmpty() || !ls_bytes.empty() || file == "empty.flm");
        const uo_worldread lo_read = uf_readworld(ls_bytes, uo_worldsettings{});
        QCOMPARE(lo_read.ie_end, end);
        QCOMPARE(QString::fromStdString(uf_summary(lo_read)), records);
        QCOMPARE(QString::fromStdString(lo_read.is_keyword), keyword);
    }

    // What stopped a reading, for the message that says only part was read.
    void stoppedSaysWhy_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("spring to a missing mass")
            << QByteArray::fromStdString(uf_file("missingmass.flm"))
            << "a spring is joined to the mass \" 7\", which is not in the World";
        QTest::newRow("repeated mass name")
            << QByteArray::fromStdString(uf_file("repeatedmass.flm"))
            << "the name \" 0\" is given to two masses";
        // The mass has its name, x and y but no velocities. A file cut inside a record is stopped,
        // with the records before it kept, unlike a file cut inside its head, which is invalid.
        QTest::newRow("cut inside a mass") << gs_head + "\"mass\"\r\n\" 0\",1200,960"
                                           << "the file ends inside a mass";
        QTest::newRow("cut inside a spring")
            << gs_head + "\"mass\"\r\n\" 0\",1,2,0,0,#FALSE#\r\n\"spring\"\r\n\" 0\",\" 0\""
            << "the file ends inside a spring";
    }
    void stoppedSaysWhy() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        const uo_worldread lo_read = uf_readworld(bytes.toStdString(), uo_worldsettings{});
        QCOMPARE(lo_read.ie_end, ge_readend::stopped);
        QCOMPARE(QString::fromStdString(lo_read.is_why), why);
    }

    // Sizes no World can have: the file is invalid, whatever field holds
    // them, and the writer does not write them either.
    void refusedSizes_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("refused");
        // The record under test is built on mass " 1". A mass " 0" always stands before it, so the
        // rows with a spring from " 0" to " 1" have both ends and can fail only for their numbers.
        const QByteArray ls_m = "\"mass\"\r\n\" 1\",";
        const QByteArray ls_s = "\"spring\"\r\n\" 0\",\" 0\",\" 1\",";
        QTest::newRow("x 2E+154") << ls_m + "2E+154,960,0,0,#FALSE#\r\n" << true;
        QTest::newRow("y -1E+16") << ls_m + "5,-1E+16,0,0,#FALSE#\r\n" << true;
        // This is a finite number that is read without trouble and then refused for its size; the
        // next row, 1E+400, is already beyond a double. Both must end the same way.
        QTest::newRow("velocity 1E+300") << ls_m + "5,5,0,1E+300,#FALSE#\r\n" << true;
        QTest::newRow("velocity 1E+400") << ls_m + "5,5,1E+400,0,#FALSE#\r\n" << true;
        // The size counts without its sign, and being fixed does not excuse the mass.
        QTest::newRow("velocity 2E+150") << ls_m + "5,5,-2E+150,0,#TRUE#\r\n" << true;
        // What a fixed mass gathers over a long run, or a held one: a
        // velocity beyond any coordinate's limit is kept.
        QTest::newRow("velocity 2E+15") << ls_m + "5,5,0,-2E+15,#TRUE#\r\n" << false;
        // The limits themselves are allowed: 1E+150 for a velocity, and 1E+15 for a coordinate or
        // a phase, as the rows below show. Only what lies beyond them is refused.
        QTest::newRow("velocity at the limit") << ls_m + "5,5,1E+150,0,#FALSE#\r\n" << false;
        QTest::newRow("x at the limit") << ls_m + "-1E+15,5,0,0,#FALSE#\r\n" << false;
        // Mass " 1" has to be in the record as well, or the spring would stop the reading for want
        // of a mass instead of making the file invalid for its start length.
        QTest::newRow("start length 1E+16")
            << ls_m + "5,5,0,0,#FALSE#\r\n" + ls_s + "1E+16,#FALSE#,0\r\n"
            << true;
        QTest::newRow("muscle phase 1E+308")
            << ls_m + "5,5,0,0,#FALSE#\r\n" + ls_s + "100,#TRUE#,1E+308\r\n"
            << true;
        QTest::newRow("phase at the limit")
            << ls_m + "5,5,0,0,#FALSE#\r\n" + ls_s + "100,#TRUE#,1E+15\r\n"
            << false;
    }
    void refusedSizes() {
        QFETCH(QByteArray, record);
        QFETCH(bool, refused);
        const std::string ls_bytes = (gs_head + "\"mass\"\r\n\" 0\",1200,960,0,0,#FALSE#\r\n" +
                                      record + "\"...\"\r\n")
                                         .toStdString();
        const uo_worldread lo_read = uf_readworld(ls_bytes, uo_worldsettings{});
        QCOMPARE(lo_read.ie_end, refused ? ge_readend::invalid : ge_readend::complete);
        // A refused file has no World to write back, so the rest of the test is for accepted rows.
        if (refused) {
            return;
        }
        std::string ls_text, ls_error;
        QVERIFY2(uf_writeworld({lo_read.io_settings, lo_read.io_records}, ls_text, ls_error),
                 ls_error.c_str());

        // and reads back as written.
        const uo_worldread lo_again = uf_readworld(ls_text, uo_worldsettings{});
        // Writing the second reading must give the bytes of the first writing, so a value at the
        // very limit is not pushed over it by its rounding to 15 digits.
        std::string ls_again;
        QVERIFY(uf_writeworld({lo_again.io_settings, lo_again.io_records}, ls_again, ls_error));
        QCOMPARE(ls_again, ls_text);

        // Just beyond the limits, the writer refuses too.
        for (const auto lf_spoil : {+[](uo_massrecord& ao_m) { ao_m.id_y = 2e15; },
                                    +[](uo_massrecord& ao_m) { ao_m.id_velY = 2e150; }}) {
            // A new copy for each change keeps the two faults apart, so each one has to be refused
            // by itself. The unary plus turns the lambdas into plain function pointers, which
            // gives both the one type the list needs.
            uo_worlddata lo_world{lo_read.io_settings, lo_read.io_records};
            lf_spoil(std::get<uo_massrecord>(lo_world.io_records[0]));
            QVERIFY(!uf_writeworld(lo_world, ls_text, ls_error));
            // ls_text still held the World written above, so an empty string shows that the
            // refusal cleared it.
            QVERIFY(ls_text.empty());
            QCOMPARE(QString::fromStdString(ls_error),
                     QString("the World holds a number too large for a World file"));
        }
    }

    void refusedGlobalPhase() {
        const std::string ls_head = "\"Flumo! 1.2.1\"\r\n.2,1,";
        const std::string ls_rest = ",.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n\"...\"\r\n";
        // The phase is the third number of the settings line. 1E+308 can be read but is too large,
        // and the file is invalid; an "inf" in the same place merely ends the settings step, as a
        // row of headFailures_data shows.
        QCOMPARE(uf_readworld(ls_head + "1E+308" + ls_rest, uo_worldsettings{}).ie_end,
                 ge_readend::invalid);
        QCOMPARE(uf_readworld(ls_head + "-3.5" + ls_rest, uo_worldsettings{}).ie_end,
                 ge_readend::complete);
    }

    // Pulled in pieces, the stream reads exactly as from memory, whatever
    // the pieces split (a CR LF, a quoted name, a number).
    void piecesReadAsAWhole_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("piece");
        for (const char* ls_file : {"example.flm", "looselayout.flm", "oddnames.flm",
                                    "missingmass.flm", "wrongcase.flm", "muscles.flm"}) {
            // Pieces of 1 split everything that can be split, including each CR LF; 2 and 7 move
            // the cuts to other places from line to line.
            for (int li_piece : {1, 2, 7}) {
                QTest::addRow("%s by %d", ls_file, li_piece) << ls_file << li_piece;
            }
        }
    }
    void piecesReadAsAWhole() {
        QFETCH(QString, file);
        QFETCH(int, piece);
        const std::string ls_bytes = uf_file(file.toUtf8());
        QVERIFY(!ls_bytes.empty());
        std::size_t li_at = 0;
        const uo_worldread lo_pieces = uf_readworld(
            [&](char* aa_buffer, std::size_t ai_size) {
                // The least of the room offered, the piece size and what is left. At the end of
                // the bytes this gives 0, which tells the reader that no more will come. The cast
                // gives all three the one type std::min needs.
                const std::size_t li_n =
                    std::min({ai_size, static_cast<std::size_t>(piece), ls_bytes.size() - li_at});
                std::copy_n(ls_bytes.data() + li_at, li_n, aa_buffer);
                li_at += li_n;
                return li_n;
            },
            uf_before());
        const uo_worldread lo_whole = uf_readworld(ls_bytes, uf_before());
        QCOMPARE(lo_pieces.ie_end, lo_whole.ie_end);
        QCOMPARE(uf_summary(lo_pieces), uf_summary(lo_whole));
        QCOMPARE(lo_pieces.is_keyword, lo_whole.is_keyword);
        // Writing both readings out compares the settings and every number and flag, which
        // uf_summary leaves out.
        std::string ls_a, ls_b, ls_error;
        (void)uf_writeworld({lo_pieces.io_settings, lo_pieces.io_records}, ls_a, ls_error);
        (void)uf_writeworld({lo_whole.io_settings, lo_whole.io_records}, ls_b, ls_error);
        QCOMPARE(ls_a, ls_b);
    }

    // Parsed ahead in parts on threads, a file reads as in one go: parts
    // that start inside a quoted name, a failing record in a later part,
    // names checked across parts.
    void partsReadAsAWhole_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("threads");
        // Masses and springs stand in separate blocks, so with several threads a spring may well
        // be parsed in another part than its masses. The names can then only be checked once the
        // parts are put together in order.
        QByteArray ls_masses;
        for (int li = 0; li < 40; ++li) {
            ls_masses += "\"mass\"\r\n\" " + QByteArray::number(li) + "\"," +
                         QByteArray::number(100 + li) + ",960,1.5,-2,#FALSE#\r\n";
        }
        QByteArray ls_springs;
        for (int li = 0; li + 1 < 40; ++li) {
            ls_springs += "\"spring\"\r\n\" 0\",\" " + QByteArray::number(li) + "\",\" " +
                          QByteArray::number(li + 1) + "\",100,#TRUE#,.5\r\n";
        }
        const QByteArray ls_world = gs_head + ls_masses + ls_springs;
        // After the opening quote, "a" and a line feed comes a line that looks just like the
        // keyword line of a mass, but the quote is still open there. A part that starts at this
        // line, judging by its bytes alone, would start where a reading from the front finds no
        // record.
        const QByteArray ls_trick =
            "\"mass\"\r\n\"a\n\"mass\"\r\n\",1,2,0,0,#FALSE#\r\n\"mass\"\r\n\"b\n\"spring\"\r\nx\",3,4,0,0,"
            "#TRUE#\r\n";
        // One thread is in the list as well, so this overload is also compared when there is
        // nothing to divide.
        for (const int li_threads : {1, 2, 3, 7}) {
            const QByteArray ls_n = QByteArray::number(li_threads);
            QTest::newRow("whole, " + ls_n) << ls_world + "\"...\"\r\n" << li_threads;
            QTest::newRow("no end marker, " + ls_n) << ls_world << li_threads;
            QTest::newRow("keywords inside names, " + ls_n)
                << gs_head + ls_trick + ls_masses + ls_trick + "\"...\"\r\n" << li_threads;
            // The name " 3" is first used near the start and again in the very last record, so the
            // repetition is seen only if the names of all parts are compared.
            QTest::newRow("a name twice, " + ls_n)
                << gs_head + ls_masses + ls_springs + "\"mass\"\r\n\" 3\",1,2,0,0,#FALSE#\r\n"
                << li_threads;
            QTest::newRow("a spring before its mass, " + ls_n)
                << gs_head + ls_masses.left(ls_masses.size() / 2) + ls_springs +
                       ls_masses.mid(ls_masses.size() / 2)
                << li_threads;
            // The springs behind the unknown keyword are well formed and may already have been
            // parsed by another thread; they must not show up in the result.
            QTest::newRow("no record keyword, " + ls_n)
                << gs_head + ls_masses + "\"Mass\"\r\n" + ls_springs << li_threads;
            QTest::newRow("a refused number, " + ls_n)
                << gs_head + ls_masses + "\"mass\"\r\n\"z\",1E+16,2,0,0,#FALSE#\r\n" + ls_springs
                << li_threads;
            QTest::newRow("cut inside a spring, " + ls_n)
                << gs_head + ls_masses + ls_springs + "\"spring\"\r\n\" 0\",\" 1\"" << li_threads;
        }
    }
    void partsReadAsAWhole() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, threads);
        const std::string ls_bytes = bytes.toStdString();
        const uo_worldread lo_parts = uf_readworld(ls_bytes, uf_before(), threads, 0);
        const uo_worldread lo_whole = uf_readworld(ls_bytes, uf_before());
        QCOMPARE(lo_parts.ie_end, lo_whole.ie_end);
        QCOMPARE(uf_summary(lo_parts), uf_summary(lo_whole));
        QCOMPARE(lo_parts.is_keyword, lo_whole.is_keyword);
        // The text of the reason has to match too, so the parts must agree with the plain reading
        // on which record was the first to fail.
        QCOMPARE(lo_parts.is_why, lo_whole.is_why);
        std::string ls_a, ls_b, ls_error;
        (void)uf_writeworld({lo_parts.io_settings, lo_parts.io_records}, ls_a, ls_error);
        (void)uf_writeworld({lo_whole.io_settings, lo_whole.io_records}, ls_b, ls_error);
        QCOMPARE(ls_a, ls_b);

        // Bytes the reading has said it is done with read as zeros from then
        // on, as pages given back do; the reading stays the same.
        std::string ls_fading = ls_bytes;
        std::size_t li_done = 0;
        const uo_worldread lo_faded =
            uf_readworld(ls_fading, uf_before(), threads, 0, [&](std::size_t ai_offset) {
                // The offset is cut to the size so that the fill stays inside the string. An
                // offset that does not go past li_done changes nothing, so repeated or smaller
                // ones do no harm.
                ai_offset = std::min(ai_offset, ls_fading.size());
                if (ai_offset > li_done) {
                    std::fill(ls_fading.begin() + static_cast<std::ptrdiff_t>(li_done),
                              ls_fading.begin() + static_cast<std::ptrdiff_t>(ai_offset), '\0');
                    li_done = ai_offset;
                }
            });
        QCOMPARE(lo_faded.ie_end, lo_whole.ie_end);
        QCOMPARE(lo_faded.is_why, lo_whole.is_why);
        QCOMPARE(uf_summary(lo_faded), uf_summary(lo_whole));
        std::string ls_c;
        (void)uf_writeworld({lo_faded.io_settings, lo_faded.io_records}, ls_c, ls_error);
        QCOMPARE(ls_c, ls_b);
        // Only the rows read to their end marker have to give back more than half; a reading that
        // fails early may end before it gets that far.
        if (QByteArray(QTest::currentDataTag()).startsWith("whole")) {
            QVERIFY(li_done > ls_bytes.size() / 2); // the bytes were given back as it read
        }
    }

    // Read into a sink, on threads or not, a file reads as into records:
    // the same ending and the same records taken, whether the sink or the
    // reading checks the names (the reading takes over after a mass without
    // a name, and after a sink refused a record for a reason of its own).
    void sinkReadsAsRecords_data() {
        // Takes over all rows of the other test together with its two columns, "bytes" and
        // "threads", so the rows added here have to supply the same two.
        partsReadAsAWhole_data();
        const QByteArray ls_some =
            "\"mass\"\r\n\" 0\",1,2,0,0,#FALSE#\r\n\"mass\"\r\n\" 1\",3,4,0,0,"
            "#FALSE#\r\n\"spring\"\r\n\" 0\",\" 0\",\" 1\",5,#FALSE#,0\r\n";
        const QByteArray ls_unnamed = "\"mass\"\r\n\"\",5,6,0,0,#FALSE#\r\n";
        for (const int li_threads : {1, 2}) {
            const QByteArray ls_n = QByteArray::number(li_threads);
            QTest::newRow("unnamed, then a name twice, " + ls_n)
                << gs_head + ls_some + ls_unnamed + "\"mass\"\r\n\" 1\",3,4,0,0,#FALSE#\r\n"
                << li_threads;
            // After a nameless mass the reading no longer stops at a spring to an unknown mass, as
            // the row with emptyname.flm shows, since the spring may mean the made key.
            // uo_testsink still answers nomass2 here, but the ending must be that of the reading
            // into records.
            QTest::newRow("unnamed, then a spring to a missing mass, " + ls_n)
                << gs_head + ls_some + ls_unnamed +
                       "\"spring\"\r\n\" 0\",\" 0\",\" 7\",5,#FALSE#,0\r\n\"...\"\r\n"
                << li_threads;
            QTest::newRow("a name twice, one thread") << gs_head + ls_some + ls_some << 1;
        }
    }
    void sinkReadsAsRecords() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, threads);
        const std::string ls_bytes = bytes.toStdString();
        const uo_worldread lo_whole = uf_readworld(ls_bytes, uf_before());
        // No row holds 1000 records, so the first sink never refuses on its own account. The
        // second does so after two records, and the third, in the rows with all masses and
        // springs, after the 40 masses and one spring.
        for (const std::size_t li_refuseat : {std::size_t{1000}, std::size_t{2}, std::size_t{41}}) {
            uo_testsink lo_sink(li_refuseat);
            const uo_worldread lo_read = uf_readworld(ls_bytes, uf_before(), threads, lo_sink, 0);
            QCOMPARE(lo_read.ie_end, lo_whole.ie_end);
            QCOMPARE(lo_read.is_why, lo_whole.is_why);
            QCOMPARE(lo_read.is_keyword, lo_whole.is_keyword);
            QCOMPARE(lo_read.ib_endline, lo_whole.ib_endline);
            // With a sink the records go there alone. ii_records still counts all that were read,
            // also those after the sink's refusal: of 79 records a sink that stops at 2 took two,
            // and the count is 79.
            QVERIFY(lo_read.io_records.empty());
            QCOMPARE(lo_read.ii_records, lo_whole.io_records.size());
            // The sink took what it takes of the records read, given in order.
            uo_testsink lo_given(li_refuseat);
            // The second sink is given the records of the plain reading one by one, so it shows
            // what a sink with this limit should hold. std::visit picks the uf_take for a mass or
            // a spring by the type of the record.
            for (const uo_worldrecord& lo_record : lo_whole.io_records) {
                if (std::visit([&](const auto& ao_record) { return lo_given.uf_take(ao_record); },
                               lo_record) != ge_take::taken) {
                    break;
                }
            }
            QCOMPARE(lo_sink.is_taken, lo_given.is_taken);
            if (lo_read.ie_end != ge_readend::invalid) {
                QCOMPARE(lo_sink.io_settings.id_k, lo_whole.io_settings.id_k);
            }
        }
    }

    // The records a file holds, counted by their keyword lines to make room
    // before a reading builds them: the same whether the bytes come whole or
    // in pieces that cut a keyword line anywhere.
    void countsRecords_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("masses");
        QTest::addColumn<int>("springs");
        QByteArray ls_world = gs_head;
        for (int li = 0; li < 40; ++li) {
            ls_world += "\"mass\"\r\n\" " + QByteArray::number(li) + "\",100,960,0,0,#FALSE#\r\n";
        }
        for (int li = 0; li + 1 < 40; ++li) {
            ls_world += "\"spring\"\r\n\" 0\",\" " + QByteArray::number(li) + "\",\" " +
                        QByteArray::number(li + 1) + "\",100,#FALSE#,0\r\n";
        }
        QTest::newRow("written") << ls_world + "\"...\"\r\n" << 40 << 39;
        QTest::newRow("no end marker, no last line end") << ls_world.chopped(2) << 40 << 39;
        // replace changes the array it is called on, so it works on a copy and the other rows keep
        // their CR LF.
        QTest::newRow("line feeds alone") << QByteArray(ls_world).replace("\r\n", "\n") << 40 << 39;
        // Here the keywords stand as names, in quotes and even at the start of a line, but a comma
        // follows them. Only a line that holds the keyword and nothing else counts, which gives
        // two masses and one spring.
        QTest::newRow("names that read as keywords")
            << gs_head + "\"mass\"\r\n\"mass\",1,2,0,0,#FALSE#\r\n\"mass\"\r\n\"spring\",3,4,0,0,"
                         "#FALSE#\r\n\"spring\"\r\n\"mass\",\"mass\",\"spring\",5,#FALSE#,0\r\n"
            << 2 << 1;
        // The count is stricter than the reading, which skips blanks around a field and would take
        // the first and last of these as masses. The count can thus fall short of the records
        // built, so it is good for making room but not as a limit.
        QTest::newRow("keyword with blanks or other case")
            << gs_head + "\"mass\" \r\n\"Spring\"\r\n \"mass\"\r\n" << 0 << 0;
        QTest::newRow("empty") << QByteArray() << 0 << 0;
    }
    void countsRecords() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, masses);
        QFETCH(int, springs);
        const std::string ls_bytes = bytes.toStdString();
        const uo_recordcount lo_whole = uf_countrecords(ls_bytes);
        QCOMPARE(lo_whole.ii_masses, static_cast<std::size_t>(masses));
        QCOMPARE(lo_whole.ii_springs, static_cast<std::size_t>(springs));
        // A "mass" line with its quotes and CR LF has 8 bytes, so not even a piece of 7 holds one
        // whole; the count has to carry a half-seen line from one piece to the next.
        for (const std::size_t li_piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
            std::size_t li_at = 0;
            const uo_recordcount lo_pieces =
                uf_countrecords([&](char* aa_buffer, std::size_t ai_size) {
                    // Gives 0 once all bytes are handed out, which ends the counting.
                    const std::size_t li_got =
                        std::min({li_piece, ai_size, ls_bytes.size() - li_at});
                    std::memcpy(aa_buffer, ls_bytes.data() + li_at, li_got);
                    li_at += li_got;
                    return li_got;
                });
            QCOMPARE(lo_pieces.ii_masses, lo_whole.ii_masses);
            QCOMPARE(lo_pieces.ii_springs, lo_whole.ii_springs);
        }
    }

    // Blanks that end a bare field count toward the longest field, as they
    // are gathered before they are dropped.
    void blanksCountTowardTheLongestField() {
        // Two bytes short of the limit: with 2 blanks the field just fills it, with 3 it goes one
        // over. The text read is the same both times, so only uf_overlong tells the two apart.
        const std::string ls_text(uo_fieldreader::gi_maxfield - 2, 'x');
        for (const int li_blanks : {2, 3}) {
            const std::string ls_bytes = ls_text + std::string(std::size_t(li_blanks), ' ') + ",1";
            uo_fieldreader lo_in(ls_bytes);
            std::string ls_field;
            QVERIFY(lo_in.uf_readfield(ls_field));
            QCOMPARE(ls_field, ls_text);
            QCOMPARE(lo_in.uf_overlong(), li_blanks > 2);
        }
    }

    // A field longer than any World file holds (a file that is no World
    // file): only the first part is kept, and the file is invalid.
    void overlongField_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Ten bytes too many, enough that a field kept whole would show as longer than gi_maxfield
        // in the check below.
        const QByteArray ls_long(uo_fieldreader::gi_maxfield + 10, 'x');
        QTest::newRow("title") << "\"" + ls_long + "\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n";
        QTest::newRow("no line end at all") << ls_long;
        QTest::newRow("mass name")
            << gs_head + "\"mass\"\r\n\"" + ls_long + "\",1,2,0,0,#FALSE#\r\n";
        // The overlong keyword begins with "mass", so a comparison of its start alone would take
        // it for a record.
        QTest::newRow("keyword") << gs_head + "mass" + ls_long + "\r\n";
    }
    void overlongField() {
        QFETCH(QByteArray, bytes);
        std::string ls_field;
        // The reader gets a view of the bytes and not a copy; they belong to the fetched row,
        // which lasts until the slot ends.
        uo_fieldreader lo_in(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        std::size_t li_longest = 0;
        while (lo_in.uf_readfield(ls_field)) {
            li_longest = std::max(li_longest, ls_field.size());
        }
        QCOMPARE(li_longest, uo_fieldreader::gi_maxfield);
        // Asked only after the last field, so the mark has to outlast the ordinary fields that
        // follow the long one in the title and mass name rows.
        QVERIFY(lo_in.uf_overlong());
        const uo_worldread lo_read = uf_readworld(bytes.toStdString(), uo_worldsettings{});
        QCOMPARE(lo_read.ie_end, ge_readend::invalid);
        // In the row with the long mass name, the cut name would do as a name, and the mass is
        // otherwise in order; it must not be kept all the same.
        QVERIFY(lo_read.io_records.empty());
    }

    void recordFields() {
        const uo_worldread lo_read = uf_readworld(uf_file("muscles.flm"), uo_worldsettings{});
        // Three masses and then three springs. The check also guards the indices below, since the
        // slot ends here if the count is wrong.
        QCOMPARE(lo_read.io_records.size(), std::size_t(6));
        const auto& lo_mass = std::get<uo_massrecord>(lo_read.io_records[2]);
        QCOMPARE(lo_mass.id_x, 1800.0);
        QCOMPARE(lo_mass.id_y, 2000.0);
        QCOMPARE(lo_mass.id_velX, 1.5);
        QCOMPARE(lo_mass.id_velY, -2.25);
        QVERIFY(!lo_mass.ib_fixed);
        QVERIFY(std::get<uo_massrecord>(lo_read.io_records[1]).ib_fixed);
        const auto& lo_plain = std::get<uo_springrecord>(lo_read.io_records[4]);
        QCOMPARE(lo_plain.is_name, std::string(" 9"));
        QVERIFY(!lo_plain.ib_muscle);
        QCOMPARE(lo_plain.id_startlength, 800.0);
        const auto& lo_muscle = std::get<uo_springrecord>(lo_read.io_records[5]);
        QVERIFY(lo_muscle.ib_muscle);
        QCOMPARE(lo_muscle.id_startlength, 700.25);
        QCOMPARE(lo_muscle.id_phase, -0.75);

        // Starts from uf_before, where the direction is -7 and ib_autoreverse is false, so the 1
        // and the true checked below must come from the file.
        const uo_worldread lo_loose = uf_readworld(uf_file("looselayout.flm"), uf_before());
        const auto& lo_a = std::get<uo_massrecord>(lo_loose.io_records[0]);
        QCOMPARE(lo_a.id_x, 1200.0);
        QCOMPARE(lo_a.id_y, 960.0);
        const auto& lo_b = std::get<uo_massrecord>(lo_loose.io_records[1]);
        QCOMPARE(lo_b.id_velY, 4.0);
        QVERIFY(lo_b.ib_fixed);
        QCOMPARE(lo_loose.io_settings.ii_direction, std::int16_t(1));
        QVERIFY(lo_loose.io_settings.ib_autoreverse);
        QVERIFY(lo_loose.io_settings.ib_gravityactsdown);
    }

    // The settings come from the file as read: clamping to the sliders is
    // the window's business.
    void headFields() {
        const uo_worldread lo_read = uf_readworld(uf_file("storedsettings.flm"), uf_before());
        QCOMPARE(lo_read.ie_end, ge_readend::complete);
        const uo_worldsettings& lo_set = lo_read.io_settings;
        QCOMPARE(lo_set.id_k, 0.123);
        QCOMPARE(lo_set.id_gravity, 2.5);
        QCOMPARE(lo_set.id_phase, 3.25);
        QCOMPARE(lo_set.id_amp, 0.75);
        QCOMPARE(lo_set.id_drag, 0.5);
        QCOMPARE(lo_set.ii_direction, std::int16_t(-1));
        QCOMPARE(lo_set.ii_gravity, std::int16_t(-1));
        QVERIFY(!lo_set.ib_autoreverse);
        // uf_before has this flag true, so the false is a result of the reading.
        QVERIFY(!lo_set.ib_gravityactsdown);
    }

    // A failing head step keeps the rest of its fields and the next step
    // starts after the failing field; nothing of that is reported.
    void headFailures_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ge_readend>("end");
        // The settings are filled from the left, so one number describes a row: the first so many
        // come from the file, the rest stay as in uf_before.
        QTest::addColumn<int>("fieldsread"); // settings fields taken from the file
        QTest::addColumn<bool>("autoreverse");
        QTest::addColumn<bool>("gravitydown");
        const QByteArray ls_title = "\"Flumo! 1.2.1\"\r\n";
        const QByteArray ls_flags = "#TRUE#,#TRUE#,#FALSE#\r\n\"...\"\r\n";
        // The flags are not left alone as the numbers are: with nothing to read, both come out
        // false, although uf_before has ib_gravityactsdown true.
        QTest::newRow("nothing") << QByteArray() << ge_readend::complete << 0 << false << false;
        QTest::newRow("title only") << ls_title << ge_readend::invalid << 0 << false << false;
        // 99999 does not fit 16 bits and fails as the ninth and last field. It is consumed all the
        // same, so the flags start where they should, and the seven settings before it are kept.
        QTest::newRow("last reserved out of range")
            << ls_title + ".5,.5,.5,.5,.5,1,1,0,99999\r\n" + ls_flags << ge_readend::complete << 7
            << true << true;
        // The flags then read "0", "#TRUE#", "#TRUE#" and "#FALSE#" is the keyword.
        QTest::newRow("first reserved out of range: flags start one early")
            << ls_title + ".5,.5,.5,.5,.5,1,1,40000,0\r\n" + ls_flags << ge_readend::invalid << 7
            << false << true;
        // The step gives up at its first field, so no setting changes. The flags follow directly
        // behind that field, and the file still reads as complete.
        QTest::newRow("overflowing K on a line of its own")
            << ls_title + "1E+400\r\n" + ls_flags << ge_readend::complete << 0 << true << true;
        QTest::newRow("infinite phase ends the settings")
            << ls_title + ".5,.5,inf\r\n" + ls_flags << ge_readend::complete << 2 << true << true;
        QTest::newRow("direction out of range") << ls_title + ".5,.5,.5,.5,.5,-40000\r\n" + ls_flags
                                                << ge_readend::complete << 5 << true << true;
        // The data ends after three numbers, so the flags find nothing and come out false, and
        // without a keyword the file is invalid.
        QTest::newRow("settings end early") << ls_title + ".5,.5,.5\r\n"
                                            << ge_readend::invalid << 3 << false << false;
    }
    void headFailures() {
        QFETCH(QByteArray, bytes);
        QFETCH(ge_readend, end);
        QFETCH(int, fieldsread);
        QFETCH(bool, autoreverse);
        QFETCH(bool, gravitydown);
        const uo_worldsettings lo_before = uf_before();
        const uo_worldread lo_read = uf_readworld(bytes.toStdString(), lo_before);
        const uo_worldsettings& lo_set = lo_read.io_settings;
        // The order is that of the settings line in the file, and la_before and la_file must keep
        // to it, since the loop below compares them index by index. The integers become double to
        // fit in the one array.
        const double la_read[] = {
            lo_set.id_k,    lo_set.id_gravity,           lo_set.id_phase,          lo_set.id_amp,
            lo_set.id_drag, double(lo_set.ii_direction), double(lo_set.ii_gravity)};
        const double la_before[] = {lo_before.id_k,
                                    lo_before.id_gravity,
                                    lo_before.id_phase,
                                    lo_before.id_amp,
                                    lo_before.id_drag,
                                    double(lo_before.ii_direction),
                                    double(lo_before.ii_gravity)};
        // Every row that supplies settings writes these same values, so a new row has to use them
        // too, up to the field that fails.
        const double la_file[] = {0.5, 0.5, 0.5, 0.5, 0.5, 1, 1};
        for (int li = 0; li < 7; ++li) {
            QCOMPARE(la_read[li], li < fieldsread ? la_file[li] : la_before[li]);
        }
        QCOMPARE(lo_set.ib_autoreverse, autoreverse);
        QCOMPARE(lo_set.ib_gravityactsdown, gravitydown);
        QCOMPARE(lo_read.ie_end, end);
        QVERIFY(lo_read.io_records.empty());
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(tst_worldfile)
#include "tst_worldfile.moc"

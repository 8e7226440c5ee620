// The equalizer text formats: filter lines as measuring and system-wide
// equalizer tools write them, and our JSON.
#include "eq/EqText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace km730s {
namespace {

// Present bands: 100 Hz steps apart, +3 dB, Q 1.0, peaking.
SevenBands Present() {
  SevenBands bands{};
  for (int b = 0; b < kEditableBands; ++b) {
    // Bands 1 to 7 get 100 to 700 Hz, so a band that ends up in the wrong place shows by its
    // frequency.
    bands[b].frequency = static_cast<int16_t>(100 * (b + 1));
    // Step 18 is deliberately not flat. A band the text does not set must come back as 15, which
    // could not be told from an untouched band if this were 15 already.
    bands[b].gainStep = 18;
    bands[b].qStep = 10;
    bands[b].filterType = kPara;
  }
  return bands;
}

// Plain ints, so the tables can be written without casts. The gain step is dB plus 15 and the Q
// step is Q times ten: 6.0 dB with Q 2.00 is 21 and 20.
struct Expected {
  int frequency, gainStep, qStep, type;
};

// A case lists fewer than seven bands when the text sets fewer. The test then expects the
// remaining ones to be flat.
struct GoodCase {
  const char* name;
  const char* text;
  std::vector<Expected> bands;     // the leading bands the text sets
  std::vector<std::string> notes;  // as DescribeNote writes them
};

// A text may set fewer bands than the receiver has. Filters that are off take no band, so the next
// active filter moves up, and bands left over are flattened but keep their frequency and Q.
TEST(EqText, ReadsRealLookingFilterText) {
  // Some values are worked out: 63.5 Hz rounds to 64, 2.4 dB to 2 dB and so step 17, and a width
  // of one octave is Q 1.41421, which becomes step 14. A shelf without Q gets step 7 and no note.
  // The limits are 20 to 20000 Hz, gain steps 0 to 30 and Q steps 2 to 200, so -18 dB ends at step
  // 0. The eighth filter in the last case is off, so it does not count against the seven.
  const GoodCase cases[] = {
      {"room measurement export with header and wide spacing",
       "Filter Settings file\n\nRoom EQ V5.20.13\nDated: Mar 3, 2023 10:11:12 AM\n\nNotes:\n\nEqualiser: Generic\n"
       "Average 1\nFilter  1: ON  PK       Fc   1000 Hz  Gain   6.0 dB  Q  2.00\n"
       "Filter  2: ON  PK       Fc    125 Hz  Gain  -3.0 dB  Q  4.10\n"
       "Filter  3: OFF None\nFilter  4: ON  None\n",
       {{1000, 21, 20, kPara}, {125, 12, 41, kPara}},
       {}},
      {"system-wide equalizer config with preamp, comments, no numbers, CRLF",
       "# headphone correction\r\nPreamp: -6.5 dB\r\nFilter: ON LSC Fc 100 Hz Gain -3.0 dB Q 0.71\r\n"
       "Filter: ON HS Fc 8000 Hz Gain 2 dB   # treble\r\nFilter: OFF PK Fc 50 Hz Gain 9 dB Q 1\r\n",
       {{100, 12, 7, kLowShelf}, {8000, 17, 7, kHighShelf}},
       {"line 2: preamp -6.5 dB not applied (the receiver has none)", "line 3: Q 0.71 taken as 0.7"}},
      {"lower case, numbered without a space, LSQ/HSQ/PEQ and BW",
       "filter1: on peq fc 63.5 hz gain 2.4 db q 1.0\nfilter2: on lsq fc 30 hz gain 4 db q 0.5\n"
       "filter3: on hsq fc 12000 hz gain -1 db\nfilter4: on pk fc 500 hz gain 1 db bw oct 1.0\n",
       {{64, 17, 10, kPara}, {30, 19, 5, kLowShelf}, {12000, 14, 7, kHighShelf}, {500, 16, 14, kPara}},
       {"line 1: frequency 63.5 Hz taken as 64 Hz", "line 1: gain 2.4 dB taken as 2 dB",
        "line 4: Q 1.41421 taken as 1.4"}},
      {"a byte-order mark before the first filter",
       "\xEF\xBB\xBF"
       "Filter 1: ON PK Fc 440 Hz Gain -2 dB Q 5\n",
       {{440, 13, 50, kPara}},
       {}},
      {"values outside what a band holds are clamped",
       "Filter 1: ON PK Fc 10 Hz Gain 20 dB Q 30\nFilter 2: ON LS Fc 25000 Hz Gain -18.0 dB Q 0.1\n",
       {{20, 30, 200, kPara}, {20000, 0, 2, kLowShelf}},
       {"line 1: frequency 10 Hz taken as 20 Hz", "line 1: gain 20 dB taken as 15 dB", "line 1: Q 30 taken as 20",
        "line 2: frequency 25000 Hz taken as 20000 Hz", "line 2: gain -18 dB taken as -15 dB",
        "line 2: Q 0.1 taken as 0.2"}},
      {"seven filters fill every band",
       "Filter 1: ON PK Fc 31 Hz Gain 1 dB Q 1\nFilter 2: ON PK Fc 62 Hz Gain 2 dB Q 1\n"
       "Filter 3: ON PK Fc 125 Hz Gain 3 dB Q 1\nFilter 4: ON PK Fc 250 Hz Gain 4 dB Q 1\n"
       "Filter 5: ON PK Fc 500 Hz Gain 5 dB Q 1\nFilter 6: ON PK Fc 1000 Hz Gain 6 dB Q 1\n"
       "Filter 7: ON PK Fc 2000 Hz Gain 7 dB Q 1\nFilter 8: OFF PK Fc 4000 Hz Gain 8 dB Q 1\n",
       {{31, 16, 10, kPara},
        {62, 17, 10, kPara},
        {125, 18, 10, kPara},
        {250, 19, 10, kPara},
        {500, 20, 10, kPara},
        {1000, 21, 10, kPara},
        {2000, 22, 10, kPara}},
       {}},
  };
  // The parser needs the present bands as a base, because the text says nothing about the bands it
  // does not set.
  const SevenBands present = Present();
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.name);
    const EqImport import = ParseEqText(c.text, present);
    ASSERT_TRUE(import.ok) << DescribeError(import);
    for (int b = 0; b < kEditableBands; ++b) {
      const BandParams& band = import.bands[b];
      // The bands set by the text come first and without gaps, whatever numbers the filter lines
      // carry.
      if (b < static_cast<int>(c.bands.size())) {
        const Expected& e = c.bands[b];
        EXPECT_EQ(band.frequency, e.frequency) << "band " << b + 1;
        EXPECT_EQ(band.gainStep, e.gainStep) << "band " << b + 1;
        EXPECT_EQ(band.qStep, e.qStep) << "band " << b + 1;
        EXPECT_EQ(band.filterType, e.type) << "band " << b + 1;
      } else {
        // Left flat where it was.
        EXPECT_EQ(band.frequency, present[b].frequency);
        // The base had 18 here, so this shows the gain was reset and not merely kept.
        EXPECT_EQ(band.gainStep, 15);
        EXPECT_EQ(band.qStep, present[b].qStep);
      }
    }
    std::vector<std::string> notes;
    for (const EqImportNote& n : import.notes) notes.push_back(DescribeNote(import, n));
    // Compares the whole list in order, so a note too many fails as well. Notes follow the lines
    // of the text, and within a line they go frequency, gain, Q.
    EXPECT_EQ(notes, c.notes);
  }
}

// The line counts from 1. It is 0 for JSON, whose errors are not tied to a line.
struct BadCase {
  const char* text;
  int line;
  const char* error;
};

TEST(EqText, NamesTheLineOfEachError) {
  const BadCase cases[] = {
      {"Filter 1: ON LP Fc 1000 Hz\n", 1, "filter type LP is not one the receiver has (PK, LS, HS)"},
      {"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 2: ON HPQ Fc 80 Hz Q 0.7\n", 2,
       "filter type HPQ is not one the receiver has (PK, LS, HS)"},
      {"Filter 1: ON NO Fc 50 Hz\n", 1, "filter type NO is not one the receiver has (PK, LS, HS)"},
      {"Filter 1: ON AP Fc 50 Hz Q 1\n", 1, "filter type AP is not one the receiver has (PK, LS, HS)"},
      {"Filter 1: ON XYZ Fc 50 Hz\n", 1, "unknown filter type \"XYZ\""},
      {"Filter 1: ON PK Fc 1k Hz Gain 1 dB Q 1\n", 1, "Fc value \"1k\" is not a number"},
      {"Filter 1: ON PK Fc 100 Hz Gain 1 dB\n", 1, "peaking filter without Q"},
      {"Filter 1: ON PK Gain 1 dB Q 1\n", 1, "filter without Fc"},
      {"Filter 1: ON LS Fc 100 Hz Q 1\n", 1, "filter without Gain"},
      {"Filter 1: MAYBE PK Fc 100 Hz Gain 1 dB Q 1\n", 1, "expected ON or OFF, found \"MAYBE\""},
      {"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1 Slope 12\n", 1, "unexpected \"Slope\""},
      {"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q\n", 1, "Q without a value"},
      {"Filter 1: ON PK Fc 1 Hz Gain 1 dB Q 1\nFilter 2: ON PK Fc 2 Hz Gain 1 dB Q 1\n"
       "Filter 3: ON PK Fc 3 Hz Gain 1 dB Q 1\nFilter 4: ON PK Fc 4 Hz Gain 1 dB Q 1\n"
       "Filter 5: ON PK Fc 5 Hz Gain 1 dB Q 1\nFilter 6: ON PK Fc 6 Hz Gain 1 dB Q 1\n"
       "Filter 7: ON PK Fc 7 Hz Gain 1 dB Q 1\n# eighth\nFilter 8: ON PK Fc 8 Hz Gain 1 dB Q 1\n",
       9, "more than seven active filters"},
      {"{\"bands\": [1, 2]}", 0, "\"bands\" must be a list of seven bands"},
      {"{\"channel\": \"C\", \"bands\": []}", 0, "\"channel\" must be \"A\" or \"B\""},
      {"{\"bands\": [", 0, "not valid JSON"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.text);
    const EqImport import = ParseEqText(c.text, Present());
    EXPECT_FALSE(import.ok);
    EXPECT_EQ(import.errorLine, c.line);
    // Builds the message from its parts, with the detail and the offending word filled in. The
    // line number is not part of this text and is checked on its own above.
    EXPECT_EQ(Substitute(EnglishText(import.error), import.detail, import.token), c.error);
  }
}

TEST(EqText, ExportThenImportGivesTheSameBands) {
  SevenBands bands{};
  // Includes both ends of the ranges: 20 and 20000 Hz, gain steps 0 and 30, Q steps 2 and 200. An
  // export that loses precision or an import that clamps too early would show here.
  const Expected values[] = {{20, 0, 2, kPara},          {63, 7, 7, kLowShelf},  {250, 15, 14, kPara},
                             {1000, 21, 20, kPara},      {4500, 30, 200, kPara}, {8000, 12, 33, kHighShelf},
                             {20000, 29, 55, kHighShelf}};
  for (int b = 0; b < kEditableBands; ++b) {
    bands[b].frequency = static_cast<int16_t>(values[b].frequency);
    bands[b].gainStep = static_cast<int16_t>(values[b].gainStep);
    bands[b].qStep = static_cast<int16_t>(values[b].qStep);
    bands[b].filterType = static_cast<uint8_t>(values[b].type);
  }
  for (EqFormat format : {EqFormat::kFilters, EqFormat::kJson}) {
    const std::string text = WriteEqText(bands, 1, format);
    // The base bands differ from the exported ones, so equal bands can only have come from the
    // text.
    const EqImport import = ParseEqText(text, Present());
    ASSERT_TRUE(import.ok) << DescribeError(import) << "\n" << text;
    // Written values must lie exactly on the steps; otherwise the import would report a rounding.
    EXPECT_TRUE(import.notes.empty()) << text;
    EXPECT_EQ(import.bands, bands) << text;
    // JSON carries the channel, so it must come back as 1, which is B. The filter text is not
    // checked for one.
    if (format == EqFormat::kJson) {
      EXPECT_EQ(import.channel, 1);
    }
  }
  // Pins the exact wording for band 2: step 7 is 7 - 15 = -8 dB, Q step 7 is 0.70, and a low shelf
  // is written as LSC.
  EXPECT_NE(WriteEqText(bands, 0, EqFormat::kFilters).find("Filter 2: ON LSC Fc 63 Hz Gain -8.0 dB Q 0.70\n"),
            std::string::npos);
}

TEST(EqText, JsonValuesOutsideABandAreClampedAndNamed) {
  std::string text = "{\"channel\": \"A\", \"bands\": [";
  for (int b = 0; b < kEditableBands; ++b) {
    // Index 3 is the odd one out, with a frequency below the range and a gain step above it. The
    // other six are valid, so they must add no notes.
    text += b == 3 ? R"({"frequency": 5, "gainStep": 40, "qStep": 10, "filterType": 1})"
                   : R"({"frequency": 1000, "gainStep": 15, "qStep": 10, "filterType": 0})";
    // A comma follows the first six bands, and the last one closes both the list and the object.
    text += b + 1 < kEditableBands ? "," : "]}";
  }
  const EqImport import = ParseEqText(text, Present());
  ASSERT_TRUE(import.ok) << DescribeError(import);
  EXPECT_EQ(import.bands[3].frequency, 20);
  EXPECT_EQ(import.bands[3].gainStep, 30);
  // One note for the frequency, 5 to 20, and one for the gain step, 40 to 30. JSON notes name the
  // band, counted from 1, and give the bare number without a unit.
  ASSERT_EQ(import.notes.size(), 2u);
  EXPECT_EQ(DescribeNote(import, import.notes[0]), "band 4: frequency 5 taken as 20");

  // Seven entries, so the list passes the length check that a shorter one fails, and the error
  // comes from the first band itself.
  const EqImport wrong = ParseEqText(R"({"bands": [{"frequency": "x"},1,2,3,4,5,6]})", Present());
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(DescribeError(wrong), "band 1: \"frequency\" must be a whole number");
}

}  // namespace
}  // namespace km730s

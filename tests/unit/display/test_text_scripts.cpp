// Text of many scripts drawn by playshell (tests/games/text_scripts) and read
// back from the screenshot: CJK and emoji from fallback fonts, Arabic joined
// and right to left, Hebrew reordered inside Latin text, Devanagari shaped, a
// wrapped mixed paragraph keeping each line's runs in order, right alignment
// of a right-to-left line. The game prints each object's rectangle.
#include "game_test_support.h"
#include "png_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using PngTestSupport::Image;

// The red samples of a rectangle of the screenshot (white text on black).
struct Region {
    int width = 0;
    int height = 0;
    std::vector<int> ink;

    int At(int x, int y) const { return ink[(size_t)y * width + x]; }
};

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; right < left when blank
    bool Blank() const { return right < left; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

Box InkBox(const Region& r, int y0 = 0, int y1 = -1)
{
    Box box{r.width, r.height, -1, -1};
    y1 = y1 < 0 ? r.height : y1;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < r.width; ++x) {
            if (r.At(x, y) > 64) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

// Pixels whose ink differs by more than a little, after aligning the two ink
// boxes at their top left corners; -1 when the boxes differ in size.
int InkDifference(const Region& a, const Box& boxA, const Region& b, const Box& boxB)
{
    if (boxA.Blank() || boxB.Blank() || boxA.Width() != boxB.Width() || boxA.Height() != boxB.Height()) {
        return -1;
    }
    int different = 0;
    for (int y = 0; y < boxA.Height(); ++y) {
        for (int x = 0; x < boxA.Width(); ++x) {
            different += std::abs(a.At(boxA.left + x, boxA.top + y) - b.At(boxB.left + x, boxB.top + y)) > 32;
        }
    }
    return different;
}

int InkDifference(const Region& a, const Region& b)
{
    return InkDifference(a, InkBox(a), b, InkBox(b));
}

// How different the ink of two boxes is, column by column: the ink summed
// down each column, compared at the best shift of up to two pixels, as a
// share of all the ink. Insensitive to the sub-pixel blur that objects at
// other positions get; a word moved elsewhere changes it by far.
double ProfileDifference(const Region& a, const Box& boxA, const Region& b, const Box& boxB)
{
    auto profile = [](const Region& r, const Box& box) {
        std::vector<double> sums((size_t)box.Width() + 8, 0.0);
        for (int x = box.left; x <= box.right; ++x) {
            for (int y = box.top; y <= box.bottom; ++y) {
                sums[(size_t)(x - box.left + 4)] += r.At(x, y);
            }
        }
        return sums;
    };
    if (boxA.Blank() || boxB.Blank()) {
        return 1.0;
    }
    const std::vector<double> pa = profile(a, boxA);
    const std::vector<double> pb = profile(b, boxB);
    double total = 0.0;
    for (double v : pa) {
        total += v;
    }
    double best = 1e30;
    for (int shift = -2; shift <= 2; ++shift) {
        double difference = 0.0;
        for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
            const long j = (long)i + shift;
            const double va = i < pa.size() ? pa[i] : 0.0;
            const double vb = (j >= 0 && (size_t)j < pb.size()) ? pb[(size_t)j] : 0.0;
            difference += std::abs(va - vb);
        }
        best = std::min(best, difference);
    }
    return total > 0.0 ? best / total : 1.0;
}

// Pixels that differ between two regions laid over each other at their top
// left corners (over the smaller width and height).
int OverlayDifference(const Region& a, const Region& b, int width)
{
    int different = 0;
    for (int y = 0; y < std::min(a.height, b.height); ++y) {
        for (int x = 0; x < std::min(width, std::min(a.width, b.width)); ++x) {
            different += std::abs(a.At(x, y) - b.At(x, y)) > 32;
        }
    }
    return different;
}

class TextScripts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A folder of this process's own: ctest runs each test in its own process.
        char folder[] = "/tmp/pstextscripts-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        const std::string dir = folder;
        const std::string shot = dir + "/screenshot.png";
        const std::string game = std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/text_scripts";
        std::string output;
        sStatus = GameTestSupport::RunProgram(
            {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell", "--headless", "--fixed-step", "--frames",
             "2", "--size", "480x560", "--data", dir + "/data", "--screenshot", shot, game},
            game, {}, output);
        sOutput = output;
        sRead = PngTestSupport::ReadPng(shot, sImage);
        std::system(("rm -rf '" + dir + "'").c_str());
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t at = line.find("T: ");
            if (at == std::string::npos) {
                continue;
            }
            std::istringstream fields(line.substr(at + 3));
            std::string name;
            int rect[4];
            if (fields >> name >> rect[0] >> rect[1] >> rect[2] >> rect[3]) {
                sRects[name] = {rect[0], rect[1], rect[2], rect[3]};
            }
        }
    }

    void SetUp() override
    {
        ASSERT_EQ(0, sStatus) << sOutput;
        ASSERT_TRUE(sRead) << sOutput;
    }

    static Region Get(const std::string& name)
    {
        Region region;
        auto found = sRects.find(name);
        EXPECT_NE(found, sRects.end()) << name << " not printed:\n" << sOutput;
        if (found == sRects.end()) {
            return region;
        }
        const std::vector<int>& r = found->second;
        region.width = r[2];
        region.height = r[3];
        for (int y = r[1]; y < r[1] + r[3]; ++y) {
            for (int x = r[0]; x < r[0] + r[2]; ++x) {
                region.ink.push_back(x < sImage.width && y < sImage.height ? sImage.At(x, y)[0] : 0);
            }
        }
        return region;
    }

    static int sStatus;
    static bool sRead;
    static std::string sOutput;
    static Image sImage;
    static std::map<std::string, std::vector<int>> sRects;
};

int TextScripts::sStatus = -1;
bool TextScripts::sRead = false;
std::string TextScripts::sOutput;
Image TextScripts::sImage;
std::map<std::string, std::vector<int>> TextScripts::sRects;

TEST_F(TextScripts, CjkAndEmojiComeFromFontsThatHaveThem)
{
    const Region box = Get("notdef");
    const std::vector<std::string> names = {"cjk1", "cjk2", "cjk3", "emoji"};
    std::vector<Region> glyphs;
    for (const std::string& name : names) {
        glyphs.push_back(Get(name));
        const Box ink = InkBox(glyphs.back());
        ASSERT_FALSE(ink.Blank()) << name;
        EXPECT_GT(ink.Width(), 20) << name << ": a full-width glyph at 32 pixels";
        EXPECT_NE(0, InkDifference(glyphs.back(), box)) << name << " is drawn as the empty box";
    }
    // Sizes stay those of the chosen font: one line of CJK is as high as one of Latin.
    EXPECT_EQ(Get("cjk1").height, Get("hebrewMixed").height);
    for (size_t i = 0; i < 3; ++i) {
        for (size_t j = i + 1; j < 3; ++j) {
            EXPECT_NE(0, InkDifference(glyphs[i], glyphs[j])) << names[i] << " and " << names[j] << " look the same";
        }
    }
}

TEST_F(TextScripts, InstalledFontsAreListed)
{
    EXPECT_NE(std::string::npos, sOutput.find("T: fonts missing: none")) << sOutput;
}

TEST_F(TextScripts, ArabicJoinsAndReadsRightToLeft)
{
    const Region joined = Get("arabicJoined");
    const Region apart = Get("arabicApart");
    const Box joinedInk = InkBox(joined);
    const Box apartInk = InkBox(apart);
    ASSERT_FALSE(joinedInk.Blank());
    ASSERT_FALSE(apartInk.Blank());
    EXPECT_LT(joinedInk.Width() * 4, apartInk.Width() * 3) << "joined letters are much narrower";

    // The first letter, beh, has the only dot below the line: the lowest ink
    // lies in the right half of the word.
    for (const Region* word : {&joined, &apart}) {
        const Box ink = InkBox(*word);
        const Box lowest = InkBox(*word, ink.bottom, ink.bottom + 1);
        EXPECT_GT(lowest.left, (ink.left + ink.right) / 2) << "beh is not at the right";
    }
}

TEST_F(TextScripts, HebrewInsideLatinIsReversedInPlace)
{
    const Region mixed = Get("hebrewMixed");
    const Region forced = Get("hebrewForced");
    EXPECT_EQ(0, InkDifference(mixed, forced)) << "the Hebrew word is not shown reversed between the Latin words";
}

TEST_F(TextScripts, DevanagariVowelSignIsShapedBeforeItsConsonant)
{
    const Region ka = Get("devanagariKa");
    const Region ki = Get("devanagariKi");
    const Box kaInk = InkBox(ka);
    const Box kiInk = InkBox(ki);
    ASSERT_FALSE(kaInk.Blank());
    ASSERT_FALSE(kiInk.Blank());
    EXPECT_GT(kiInk.Width(), kaInk.Width());
    // Drawn in logical order, ki would start with ka's own pixels.
    EXPECT_GT(OverlayDifference(ka, ki, kaInk.right + 1), 30) << "the vowel sign i is not drawn before ka";
}

TEST_F(TextScripts, WrappedMixedParagraphKeepsEachLinesRunsInOrder)
{
    const Region paragraph = Get("paragraph");
    // Each line band of the paragraph looks like that line drawn alone.
    std::vector<std::pair<int, int>> bands;
    bool inBand = false;
    for (int y = 0; y < paragraph.height; ++y) {
        const bool inked = !InkBox(paragraph, y, y + 1).Blank();
        if (inked && !inBand) {
            bands.push_back({y, y});
        }
        if (inked) {
            bands.back().second = y;
        }
        inBand = inked;
    }
    ASSERT_EQ(3u, bands.size()) << "three lines";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        const Region line = Get("line" + std::to_string(i + 1));
        const Box bandInk = InkBox(paragraph, bands[i].first, bands[i].second + 1);
        const Box lineInk = InkBox(line);
        EXPECT_LE(std::abs(bandInk.left - lineInk.left), 1) << "lines start at the left";
        EXPECT_LE(std::abs(bandInk.Width() - lineInk.Width()), 2);
        EXPECT_LT(ProfileDifference(paragraph, bandInk, line, lineInk), 0.1);
    }
    // The measure tells a line from the same words in another order.
    const Region first = Get("line1");
    const Region swapped = Get("swapped");
    EXPECT_GT(ProfileDifference(first, InkBox(first), swapped, InkBox(swapped)), 0.3);
}

TEST_F(TextScripts, RightToLeftLineFollowsTheAlignment)
{
    const Region right = Get("rightAligned");
    const Region left = Get("leftAligned");
    const Box rightInk = InkBox(right);
    const Box leftInk = InkBox(left);
    ASSERT_FALSE(rightInk.Blank());
    EXPECT_GE(rightInk.right, right.width - 4) << "right aligned: ink at the right edge";
    EXPECT_LE(leftInk.left, 3) << "left aligned: ink at the left edge";
    EXPECT_EQ(0, InkDifference(right, left));
}

} // namespace

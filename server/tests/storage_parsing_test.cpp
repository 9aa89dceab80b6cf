/*
 * Unit tests for three request-parsing helpers used by storage: ObjectPath decoding and
 * confinement, MultipartForm splitting, and ByteRange resolution. Valid inputs pin the exact
 * normalised value. Invalid ones go through parameterised suites that need a refusal and, where
 * the parser reports one, a non-empty reason.
 */
#include "storage/byte_range.h"
#include "storage/multipart_form.h"
#include "storage/object_path.h"

#include <gtest/gtest.h>

#include <filesystem>

using qmc::server::ByteRange;
using qmc::server::MultipartForm;
using qmc::server::ObjectPath;

namespace {

struct PathCase
{
    const char *encoded;
    const char *expected; // nullptr: refused
};

// Prints only the encoded key in test names and failure messages.
void PrintTo(const PathCase &c, std::ostream *out)
{
    *out << c.encoded;
}

class ObjectPathTest : public testing::TestWithParam<PathCase>
{
};

TEST_P(ObjectPathTest, NormalisesOrRefuses)
{
    const auto &c = GetParam();
    std::string error;
    const auto path = ObjectPath::parse(c.encoded, &error);
    if (c.expected) {
        ASSERT_TRUE(path) << c.encoded << ": " << error;
        EXPECT_EQ(path->str(), c.expected);
    } else {
        EXPECT_FALSE(path) << c.encoded << " was accepted as " << path->str();
        EXPECT_FALSE(error.empty());
    }
}

// Accepted keys are percent-decoded, and %2B becomes + rather than a space. Refused: dot segments
// raw or encoded, absolute paths raw or encoded, backslashes raw or encoded, an encoded NUL, empty
// segments including a trailing slash, the empty key, and bad or truncated escapes.
INSTANTIATE_TEST_SUITE_P(Paths, ObjectPathTest,
    testing::Values(PathCase {"pdfs/1700000000000_Algebra.pdf", "pdfs/1700000000000_Algebra.pdf"},
        PathCase {"banners/17_Summer%20Camp.jpg", "banners/17_Summer Camp.jpg"},
        PathCase {"question_images/a%2Bb.png", "question_images/a+b.png"}, PathCase {"..%2Fsecret", nullptr},
        PathCase {"a/../../b", nullptr}, PathCase {"%2e%2e/x", nullptr}, PathCase {"a/./b", nullptr},
        PathCase {"/etc/passwd", nullptr}, PathCase {"%2Fetc%2Fpasswd", nullptr}, PathCase {"a\\..\\b", nullptr},
        PathCase {"a%5Cb", nullptr}, PathCase {"a%00.png", nullptr}, PathCase {"a//b", nullptr},
        PathCase {"a/", nullptr}, PathCase {"", nullptr}, PathCase {"bad%zz", nullptr},
        PathCase {"trailing%2", nullptr}));

TEST(ObjectPathConfinement, RefusesSymlinkOutOfTheBucket)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("qmc_confine_" + std::to_string(::getpid()));
    fs::create_directories(root / "bucket");
    fs::create_directories(root / "outside");
    fs::create_symlink(root / "outside", root / "bucket" / "link");

    // link points outside the bucket, so resolving through it fails even though the key itself is
    // well formed.
    EXPECT_FALSE(ObjectPath::parse("link/file.txt")->resolveUnder(root / "bucket"));
    const auto inside = ObjectPath::parse("dir/file.txt")->resolveUnder(root / "bucket");
    ASSERT_TRUE(inside);
    // A key whose folders do not exist yet still resolves, to the weakly canonical path inside the
    // bucket.
    EXPECT_EQ(*inside, fs::weakly_canonical(root / "bucket" / "dir" / "file.txt"));
    fs::remove_all(root);
}

const char *kType = "multipart/form-data; boundary=XyZ";

TEST(MultipartForm, SplitsFieldsAndTakesFirstFilePart)
{
    // The preamble and epilogue are ignored, and header names match regardless of case. A line
    // starting with --Xy that is not the full delimiter stays part of the body.
    const std::string body = "preamble\r\n--XyZ\r\n"
                             "content-disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n"
                             "--XyZ\r\n"
                             "content-type: image/png\r\n"
                             "content-disposition: form-data; name=\"\"; filename=\"C:\\\\pics\\\\a.png\"\r\n\r\n"
                             "\x89PNG\r\n--Xy not a boundary\r\n"
                             "--XyZ\r\n"
                             "Content-Disposition: form-data; name=\"other\"; filename=\"b.bin\"\r\n\r\n"
                             "second\r\n"
                             "--XyZ--\r\nepilogue";
    std::string error;
    const auto form = MultipartForm::parse(kType, body, &error);
    ASSERT_TRUE(form) << error;
    // Three parts: the cacheControl field and two parts with filenames.
    ASSERT_EQ(form->parts().size(), 3u);
    ASSERT_TRUE(form->field("cacheControl"));
    EXPECT_EQ(form->field("cacheControl")->body, "3600");
    // filePart() returns the first part that has a filename, even though its name is empty; b.bin
    // is ignored.
    const auto *file = form->filePart();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "");
    // The quoted filename has its backslash escapes removed, so each doubled backslash becomes
    // one.
    EXPECT_EQ(file->filename.value_or("?"), "C:\\pics\\a.png");
    EXPECT_EQ(file->contentType, "image/png");
    // The CRLF before the next delimiter is not part of the body.
    EXPECT_EQ(file->body, "\x89PNG\r\n--Xy not a boundary");
}

TEST(MultipartForm, AcceptsEmptyFileAndQuotedBoundary)
{
    const std::string body = "--a b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"\"\r\n\r\n\r\n--a b--";
    // A quoted boundary may contain a space, an empty filename still marks a file part, and a
    // closing delimiter without a trailing CRLF is accepted.
    const auto form = MultipartForm::parse("multipart/form-data; boundary=\"a b\"", body);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->filePart());
    EXPECT_TRUE(form->filePart()->body.empty());
}

struct BadMultipart
{
    const char *contentType;
    const char *body;
};

class MalformedMultipartTest : public testing::TestWithParam<BadMultipart>
{
};

TEST_P(MalformedMultipartTest, IsRefusedWithAReason)
{
    std::string error;
    EXPECT_FALSE(MultipartForm::parse(GetParam().contentType, GetParam().body, &error));
    EXPECT_FALSE(error.empty());
}

// Refused: no boundary parameter, a non-multipart type, no delimiter, no closing delimiter, a part
// without Content-Disposition, headers not ended by a blank line, and a delimiter followed by
// junk.
INSTANTIATE_TEST_SUITE_P(Bodies, MalformedMultipartTest,
    testing::Values(BadMultipart {"multipart/form-data", "--x\r\n\r\n--x--"},
        BadMultipart {"text/plain; boundary=XyZ", "--XyZ--"}, BadMultipart {kType, "no boundary at all"},
        BadMultipart {kType, "--XyZ\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\ntruncated"},
        BadMultipart {kType, "--XyZ\r\nX-Other: 1\r\n\r\nbody\r\n--XyZ--"},
        BadMultipart {kType, "--XyZ\r\nContent-Disposition: form-data; name=\"f\"\r\nbody\r\n--XyZ--"},
        BadMultipart {kType, "--XyZjunk"}));

struct RangeCase
{
    const char *header;
    ByteRange::Kind kind;
    std::uint64_t first;
    std::uint64_t last;
};

class ByteRangeTest : public testing::TestWithParam<RangeCase>
{
};

TEST_P(ByteRangeTest, ResolvesAgainstA100ByteObject)
{
    const auto &c = GetParam();
    const auto range = ByteRange::parse(c.header, 100);
    EXPECT_EQ(range.kind(), c.kind) << c.header;
    // first and last are compared only for Partial, since the other kinds carry no range.
    if (c.kind == ByteRange::Kind::Partial) {
        EXPECT_EQ(range.first(), c.first) << c.header;
        EXPECT_EQ(range.last(), c.last) << c.header;
    }
}

using K = ByteRange::Kind;
// Against 100 bytes: open ends and ends past the size clamp to 99, a suffix of 10 gives 90-99, and
// a suffix over 100 gives all bytes. A start at 100 or a zero suffix is Unsatisfiable. Reversed,
// multi-range, other-unit and non-numeric headers are ignored and serve the whole object.
INSTANTIATE_TEST_SUITE_P(Headers, ByteRangeTest,
    testing::Values(RangeCase {"", K::Whole, 0, 0}, RangeCase {"bytes=0-9", K::Partial, 0, 9},
        RangeCase {"bytes=90-", K::Partial, 90, 99}, RangeCase {"bytes=50-500", K::Partial, 50, 99},
        RangeCase {"bytes=-10", K::Partial, 90, 99}, RangeCase {"bytes=-500", K::Partial, 0, 99},
        RangeCase {"bytes=100-", K::Unsatisfiable, 0, 0}, RangeCase {"bytes=-0", K::Unsatisfiable, 0, 0},
        RangeCase {"bytes=9-3", K::Whole, 0, 0}, RangeCase {"bytes=0-1,5-6", K::Whole, 0, 0},
        RangeCase {"items=0-1", K::Whole, 0, 0}, RangeCase {"bytes=a-b", K::Whole, 0, 0}));

} // namespace

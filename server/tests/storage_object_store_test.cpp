/*
 * Tests the filesystem-backed ObjectStore directly, with a fresh root per test that holds the
 * banners and study_materials buckets. Objects are written through put(), which fills every
 * metadata field. Results are checked through find(), the files it returns, and counts of regular
 * files under the store's objects and tmp trees.
 */
#include "storage/object_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using qmc::server::ObjectPath;
using qmc::server::ObjectStore;

namespace {

class ObjectStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The pid and test name keep parallel runs and separate tests from sharing a root.
        // remove_all clears what an earlier aborted run left behind.
        m_root = fs::temp_directory_path()
            / ("qmc_store_" + std::to_string(::getpid()) + "_"
                + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        m_store = std::make_unique<ObjectStore>(m_root, std::set<std::string> {"banners", "study_materials"});
    }
    void TearDown() override { fs::remove_all(m_root); }

    ObjectStore::PutResult put(const char *path, std::string_view data, bool upsert = false)
    {
        // Always writes to the banners bucket. The path is dereferenced, so it must parse.
        return m_store->put({.bucket = "banners",
            .path = *ObjectPath::parse(path),
            .data = data,
            .contentType = "image/png",
            .cacheControl = "max-age=3600",
            .owner = "admin-id",
            .upsert = upsert});
    }

    static std::string contents(const fs::path &file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Counts regular files only, so empty folders left behind are not counted.
    std::size_t filesUnder(const char *sub) const
    {
        std::size_t n = 0;
        for (const auto &entry : fs::recursive_directory_iterator(m_root / sub))
            n += entry.is_regular_file();
        return n;
    }

    fs::path m_root;
    std::unique_ptr<ObjectStore> m_store;
};

TEST_F(ObjectStoreTest, StoresReadsBackAndRefusesSilentOverwrite)
{
    const auto first = put("banners/1_Summer.jpg", "first bytes");
    ASSERT_EQ(first.status, ObjectStore::PutStatus::Stored);

    const auto found = m_store->find("banners", *ObjectPath::parse("banners/1_Summer.jpg"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first.contentType, "image/png");
    EXPECT_EQ(found->first.cacheControl, "max-age=3600");
    // 11 is the length of "first bytes".
    EXPECT_EQ(found->first.size, 11u);
    EXPECT_EQ(found->first.etag, first.object.etag);
    EXPECT_EQ(contents(found->second), "first bytes");

    EXPECT_EQ(put("banners/1_Summer.jpg", "second").status, ObjectStore::PutStatus::AlreadyExists);
    // The refused write leaves the stored file unchanged and leaves no temporary file behind.
    EXPECT_EQ(contents(found->second), "first bytes");
    EXPECT_EQ(filesUnder("tmp"), 0u);

    const auto replaced = put("banners/1_Summer.jpg", "second", true);
    ASSERT_EQ(replaced.status, ObjectStore::PutStatus::Stored);
    // An upsert keeps the object's id, gives the new bytes a new etag, and rewrites the same file
    // path that find() returned.
    EXPECT_EQ(replaced.object.id, first.object.id);
    EXPECT_NE(replaced.object.etag, first.object.etag);
    EXPECT_EQ(contents(found->second), "second");
}

TEST_F(ObjectStoreTest, EtagIsTheQuotedMd5OfTheBytes)
{
    // The expected value is the MD5 digest of the five bytes in lowercase hex, wrapped in double
    // quotes.
    EXPECT_EQ(put("a.txt", "hello").object.etag, "\"5d41402abc4b2a76b9719d911017c592\"");
}

TEST_F(ObjectStoreTest, KeyBelowAnExistingObjectIsInvalidAndLeavesNothing)
{
    ASSERT_EQ(put("a", "x").status, ObjectStore::PutStatus::Stored);
    // a is already a file, so a/b cannot be placed beneath it. The attempt returns InvalidKey and
    // leaves exactly one stored file.
    EXPECT_EQ(put("a/b", "y").status, ObjectStore::PutStatus::InvalidKey);
    EXPECT_EQ(filesUnder("tmp"), 0u);
    EXPECT_EQ(filesUnder("objects"), 1u);
}

TEST_F(ObjectStoreTest, RemoveReturnsOnlyExistingObjectsAndPrunesFolders)
{
    put("pdfs/one.pdf", "1");
    put("pdfs/two.pdf", "2");
    const auto removed
        = m_store->remove("banners", {*ObjectPath::parse("pdfs/one.pdf"), *ObjectPath::parse("pdfs/missing.pdf")});
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].name, "pdfs/one.pdf");
    EXPECT_EQ(removed[0].toJson().at("bucket_id").as_string(), "banners");
    EXPECT_FALSE(m_store->find("banners", *ObjectPath::parse("pdfs/one.pdf")));
    EXPECT_TRUE(m_store->find("banners", *ObjectPath::parse("pdfs/two.pdf")));

    m_store->remove("banners", {*ObjectPath::parse("pdfs/two.pdf")});
    // Removing the last object in pdfs prunes that folder in both the objects and meta trees.
    EXPECT_FALSE(fs::exists(m_root / "objects" / "banners" / "pdfs"));
    EXPECT_FALSE(fs::exists(m_root / "meta" / "banners" / "pdfs"));
}

TEST_F(ObjectStoreTest, UnknownBucketFindsNothing)
{
    // private was not passed to the constructor, so lookups in it find nothing.
    EXPECT_FALSE(m_store->hasBucket("private"));
    EXPECT_FALSE(m_store->find("private", *ObjectPath::parse("x")));
}

} // namespace

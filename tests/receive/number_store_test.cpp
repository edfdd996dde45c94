// The store behind the kept numbers: rows come back as written, per user; the folder and the
// file are the owner's alone; a file SQLite cannot read is set aside and a fresh one used.
#include "receive/number_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using namespace sms::receive;

// Each test gets its own mkdtemp directory, and the store folder inside it does not exist yet, so
// Open has to create it.
class NumberStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so a writable array is needed and it holds the created
    // path afterwards.
    char pattern[] = "/tmp/number-store-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    folder = root / "smsclient";
  }
  // Removes the whole tree, including any set-aside files.
  void TearDown() override { std::filesystem::remove_all(root); }

  // Fails the test if Open gives no store, printing the error, or if it sets a file aside; it
  // returns null on failure, which callers check with ASSERT_TRUE.
  std::unique_ptr<NumberStore> OpenOk() {
    NumberStore::Opened opened = NumberStore::Open(folder);
    EXPECT_TRUE(opened.store) << opened.error;
    EXPECT_TRUE(opened.setAside.empty());
    return std::move(opened.store);
  }

  // The SMS cell contains a bar, a single quote and a double quote, so the round trip proves such
  // characters come back unchanged.
  static KeptRow Row(NumberList list, const std::string& id, const std::string& status,
                     const std::string& code = "") {
    KeptRow row{list, std::vector<std::string>(kPhoneEntryColumns)};
    row.cells[kColTaken] = "05-06 12:34:56";
    row.cells[kColProject] = "[1001]腾讯QQ";
    row.cells[kColPort] = "COM" + id;
    row.cells[kColPhone] = "1380000" + id;
    row.cells[kColResult] = code;
    row.cells[kColStatus] = status;
    row.cells[kColChecks] = "3";
    row.cells[kColPhoneId] = id;
    row.cells[kColSms] = code.empty() ? "" : "您的验证码是" + code + "|'\"";
    row.cells[kColReceivers] = "10086,10658";
    return row;
  }

  static mode_t Mode(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask keeps the permission and special bits and drops the file-type bits.
    return st.st_mode & 07777;
  }

  std::filesystem::path root;
  std::filesystem::path folder;
};

// The inner scope closes the first store, so the reopened one must read the rows back from the
// file; a user never written loads empty.
TEST_F(NumberStoreTest, RowsComeBackPerUserInTheirOrderAcrossReopening) {
  const std::vector<KeptRow> alice = {Row(NumberList::Receive, "11", "等待验证码"),
                                      Row(NumberList::Receive, "12", "已收到验证码", "4821"),
                                      Row(NumberList::Send, "13", "正在发送..")};
  const std::vector<KeptRow> bob = {Row(NumberList::Receive, "21", "等待验证码")};
  {
    std::unique_ptr<NumberStore> store = OpenOk();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->Replace("alice", alice));
    ASSERT_TRUE(store->Replace("bob", bob));
    EXPECT_EQ(store->Load("alice"), alice);
    EXPECT_TRUE(store->Load("carol").empty());
  }
  std::unique_ptr<NumberStore> store = OpenOk();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->Load("alice"), alice);
  EXPECT_EQ(store->Load("bob"), bob);

  // One user's lists shrinking (a row released) leaves the other's rows alone.
  ASSERT_TRUE(store->Replace("alice", {alice[2]}));
  EXPECT_EQ(store->Load("alice"), std::vector<KeptRow>{alice[2]});
  EXPECT_EQ(store->Load("bob"), bob);
  // An empty set clears that user entirely.
  ASSERT_TRUE(store->Replace("alice", {}));
  EXPECT_TRUE(store->Load("alice").empty());
  EXPECT_EQ(store->Load("bob"), bob);
}

TEST_F(NumberStoreTest, FolderAndFileAreTheOwnersAloneWhateverTheUmaskOrAnEarlierMode) {
  // Nothing may rely on the process's umask; it is put back however the test ends.
  struct UmaskZero {
    // With umask 0, default creation modes would be wide open, so the modes checked below must be
    // set by the store itself; the destructor restores the saved umask.
    mode_t saved = ::umask(0);
    ~UmaskZero() { ::umask(saved); }
  } umaskZero;
  {
    std::unique_ptr<NumberStore> store = OpenOk();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->Replace("alice", {Row(NumberList::Receive, "11", "等待验证码")}));
  }
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_EQ(Mode(folder / "numbers.db"), 0600u);

  // A file left readable by others is narrowed when it is opened again.
  ASSERT_EQ(::chmod((folder / "numbers.db").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  std::unique_ptr<NumberStore> store = OpenOk();
  ASSERT_TRUE(store);
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_EQ(Mode(folder / "numbers.db"), 0600u);
  EXPECT_EQ(store->Load("alice").size(), 1u);
}

TEST_F(NumberStoreTest, AnUnreadableFileIsSetAsideAndAFreshStoreServes) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> spoil;
  };
  const std::vector<Case> cases = {
      {"text", [](const std::filesystem::path& file) {
         std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a database at all\n";
       }},
      {"damaged pages", [](const std::filesystem::path& file) {
         // A real store whose pages after the header were overwritten.
         std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
         // The first 100 bytes are left as they are and the next 8000 are overwritten.
         f.seekp(100);
         for (int i = 0; i < 8000; ++i) f.put(static_cast<char>(0xA5));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder);
    {
      std::unique_ptr<NumberStore> store = OpenOk();
      ASSERT_TRUE(store);
      std::vector<KeptRow> many;
      // 50 rows with ids 10 to 59 are stored before spoiling.
      for (int i = 10; i < 60; ++i) many.push_back(Row(NumberList::Receive, std::to_string(i), "等待验证码"));
      ASSERT_TRUE(store->Replace("alice", many));
    }
    const std::filesystem::path file = folder / "numbers.db";
    c.spoil(file);
    std::ifstream spoiled(file, std::ios::binary);
    // The spoiled bytes are kept so they can be compared with the set-aside copy.
    const std::string bytes{std::istreambuf_iterator<char>(spoiled), {}};

    NumberStore::Opened opened = NumberStore::Open(folder);
    ASSERT_TRUE(opened.store) << opened.error;
    ASSERT_FALSE(opened.setAside.empty());
    // The file is set aside in the same folder, under a name starting "numbers.db.corrupt-", with
    // exactly the spoiled bytes.
    EXPECT_EQ(opened.setAside.parent_path(), folder);
    EXPECT_TRUE(opened.setAside.filename().string().starts_with("numbers.db.corrupt-"))
        << opened.setAside;
    std::ifstream aside(opened.setAside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), bytes);

    // The fresh store starts empty, accepts writes, and its new file is again 0600.
    EXPECT_TRUE(opened.store->Load("alice").empty());
    ASSERT_TRUE(opened.store->Replace("alice", {Row(NumberList::Send, "7", "等待发信息")}));
    EXPECT_EQ(opened.store->Load("alice").size(), 1u);
    EXPECT_EQ(Mode(file), 0600u);
  }
}

TEST_F(NumberStoreTest, AStoreOfANewerClientIsLeftAlone) {
  {
    std::unique_ptr<NumberStore> store = OpenOk();
    ASSERT_TRUE(store);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder / "numbers.db").c_str(), &db), SQLITE_OK);
  // After a user_version of 99 is written, Open must give no store and an error, set nothing
  // aside, and leave the file in place.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  NumberStore::Opened opened = NumberStore::Open(folder);
  EXPECT_FALSE(opened.store);
  EXPECT_TRUE(opened.setAside.empty());
  EXPECT_FALSE(opened.error.empty());
  EXPECT_TRUE(std::filesystem::exists(folder / "numbers.db"));
}

}  // namespace

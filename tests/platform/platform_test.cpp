// The platform layer: atomic replacement, the registry file, code page and UTF-16 conversion.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/app_registry.h"
#include "platform/atomic_file.h"
#include "platform/legacy_code_page.h"
#include "platform/utf16_text.h"
#include "support/fifo_guard.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AtomicFile, ReplacesAndLeavesNoTemporaries) {
  TempDir dir;
  const auto file = dir.path() / "Dorod.Ini";
  ASSERT_TRUE(WriteFileAtomically(file, std::string_view("first")));
  ASSERT_TRUE(WriteFileAtomically(file, std::string_view("second"), nullptr, 0600));
  EXPECT_EQ(Slurp(file), "second");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int count = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++count;
  EXPECT_EQ(count, 1);
}

// The fuzz targets turn the disk flushes off: files must still be replaced whole, with the
// mode asked for, and leave no temporary behind.
TEST(AtomicFile, WithoutDiskSyncFilesAreReplacedTheSame) {
  struct SyncOff {
    SyncOff() { SetDiskSync(false); }
    ~SyncOff() { SetDiskSync(true); }
  } off;
  TempDir dir;
  const auto file = dir.path() / "r.ini";
  ASSERT_TRUE(WriteFileAtomically(file, std::string_view("first")));
  AtomicFileWriter writer(file, 0600);
  ASSERT_TRUE(writer.Open());
  ASSERT_TRUE(writer.Write("second"));
  EXPECT_EQ(Slurp(file), "first");
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(Slurp(file), "second");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int count = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++count;
  EXPECT_EQ(count, 1);
}

TEST(AtomicFile, FailedWriteKeepsTheOldFile) {
  TempDir dir;
  const auto file = dir.path() / "sub" / "x.bin";
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(file, std::string_view("data"), &error));  // no such folder
  EXPECT_FALSE(error.empty());
  const auto kept = dir.path() / "kept.bin";
  ASSERT_TRUE(WriteFileAtomically(kept, std::string_view("old")));
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  if (::geteuid() != 0) {  // root may write anywhere
    EXPECT_FALSE(WriteFileAtomically(kept, std::string_view("new")));
  }
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_NE(Slurp(kept), "");
}

// Pieces larger and smaller than the writer's buffer arrive whole and in order; the target
// stays as it was until Commit, and a writer dropped without Commit leaves nothing behind.
TEST(AtomicFile, StreamedWriterReplacesOnlyAtCommit) {
  TempDir dir;
  const auto file = dir.path() / "events.csv";
  ASSERT_TRUE(WriteFileAtomically(file, std::string_view("old")));
  std::string expected;
  {
    AtomicFileWriter writer(file);
    ASSERT_TRUE(writer.Open());
    // Several buffers of small pieces, one piece of several buffers, then small ones again.
    const auto small = [&](int from, int to) {
      for (int i = from; i < to; ++i) {
        const std::string piece = std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x') + "\r\n";
        expected += piece;
        ASSERT_TRUE(writer.Write(piece));
      }
    };
    small(0, 60000);
    std::string big(5 * 1024 * 1024 + 7, 'b');
    for (std::size_t at = 0; at < big.size(); at += 4096) big[at] = static_cast<char>('0' + at / 4096 % 10);
    expected += big;
    ASSERT_TRUE(writer.Write(big));
    small(60000, 60100);
    EXPECT_EQ(Slurp(file), "old");
    ASSERT_TRUE(writer.Commit());
    EXPECT_FALSE(writer.Write("late"));  // committed: nothing more goes in
  }
  EXPECT_EQ(Slurp(file), expected);
  {
    AtomicFileWriter dropped(file);
    ASSERT_TRUE(dropped.Open());
    ASSERT_TRUE(dropped.Write("never"));
  }
  EXPECT_EQ(Slurp(file), expected);
  int count = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++count;
  EXPECT_EQ(count, 1);
  AtomicFileWriter nowhere(dir.path() / "missing" / "x.csv");
  EXPECT_FALSE(nowhere.Open());
  EXPECT_FALSE(nowhere.Write("x"));
  EXPECT_FALSE(nowhere.Commit());
  EXPECT_NE(nowhere.Error().find("cannot create a temporary file"), std::string::npos) << nowhere.Error();
}

// A piece that cannot be written (the disk is full: here the file size limit) fails a later
// Write or the Commit, whichever comes first; the target keeps its old bytes and the temporary
// file is gone.
TEST(AtomicFile, AFailedPieceFailsTheWriteAndKeepsTheOldFile) {
  TempDir dir;
  const auto file = dir.path() / "events.csv";
  ASSERT_TRUE(WriteFileAtomically(file, std::string_view("old")));
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 3 * 1024 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  bool written = true;
  std::string error;
  {
    AtomicFileWriter writer(file);
    written = writer.Open();
    const std::string line(100, 'x');
    for (int i = 0; written && i < 100000; ++i) written = writer.Write(line);
    written = written && writer.Commit();
    error = writer.Error();
  }
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_EQ(Slurp(file), "old");
  int count = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++count;
  EXPECT_EQ(count, 1) << "the temporary file is removed";
}

TEST(ReadWholeFile, RefusesOversizedAndMissing) {
  TempDir dir;
  const auto file = dir.path() / "f";
  ASSERT_TRUE(WriteFileAtomically(file, std::string_view("12345")));
  std::string out;
  EXPECT_TRUE(ReadWholeFile(file, out, 5));
  EXPECT_EQ(out, "12345");
  EXPECT_FALSE(ReadWholeFile(file, out, 4));
  EXPECT_FALSE(ReadWholeFile(dir.path() / "missing", out, 100));
  // A FIFO in place of the file is refused at once, never waited on.
  const auto fifo = dir.path() / "fifo";
  ASSERT_TRUE(MakeFifo(fifo));
  std::string error;
  EXPECT_TRUE(ReturnsWithoutWriter(fifo, [&] { EXPECT_FALSE(ReadWholeFile(fifo, out, 100, &error)); }));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST(AppRegistry, SetGetRemoveAcrossObjects) {
  TempDir dir;
  const auto file = dir.path() / "KivrelDorod.ini";
  AppRegistry a(file);
  ASSERT_TRUE(a.Set("SERIALCOMM", "sim0", "/tmp/dorod-sim-0"));
  ASSERT_TRUE(a.Set("SERIALCOMM", "sim1", "/tmp/dorod-sim-1"));
  ASSERT_TRUE(a.Set("General", "CodePage", "WINDOWS-1250"));
  AppRegistry b(file);
  EXPECT_EQ(b.Get("SERIALCOMM", "sim1"), "/tmp/dorod-sim-1");
  EXPECT_EQ(b.Entries("SERIALCOMM").size(), 2u);
  EXPECT_EQ(b.GetOr("General", "Missing", "dflt"), "dflt");
  ASSERT_TRUE(b.Set("SERIALCOMM", "sim0", "/dev/pts/7"));
  EXPECT_EQ(a.Get("SERIALCOMM", "sim0"), "/dev/pts/7");
  ASSERT_TRUE(a.Remove("SERIALCOMM", "sim0"));
  EXPECT_FALSE(b.Get("SERIALCOMM", "sim0").has_value());
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds secrets' settings";
}

TEST(AppRegistry, RefusesValuesThatWouldBreakTheFile) {
  TempDir dir;
  AppRegistry r(dir.path() / "r.ini");
  EXPECT_FALSE(r.Set("G", "k", "two\nlines"));
  EXPECT_FALSE(r.Set("G", "a=b", "v"));
  EXPECT_FALSE(r.Set("G]", "k", "v"));
  EXPECT_FALSE(r.Set("G", "", "v"));
}

TEST(AppRegistry, ReplaceGroupDropsTheOldKeysAndKeepsOtherGroups) {
  TempDir dir;
  AppRegistry r(dir.path() / "r.ini");
  ASSERT_TRUE(r.Set("Grid_0", "ColumnWidth_5", "80"));
  ASSERT_TRUE(r.Set("SERIALCOMM", "sim0", "/dev/pts/3"));
  ASSERT_TRUE(r.ReplaceGroup("Grid_0", {{"ColumnCount", "1"}, {"ColumnWidth_0", "60"}}));
  EXPECT_EQ(r.Entries("Grid_0"), (std::vector<std::pair<std::string, std::string>>{{"ColumnCount", "1"}, {"ColumnWidth_0", "60"}}));
  EXPECT_EQ(r.Get("SERIALCOMM", "sim0"), "/dev/pts/3");
  EXPECT_FALSE(r.ReplaceGroup("Grid_0", {{"k", "two\nlines"}}));
  EXPECT_FALSE(r.ReplaceGroup("Grid]", {{"k", "v"}}));
  EXPECT_EQ(r.Get("Grid_0", "ColumnCount"), "1");
}

TEST(AppRegistry, ReadsQSettingsStyleFile) {
  TempDir dir;
  const auto file = dir.path() / "r.ini";
  std::ofstream(file) << "; comment\n[General]\nCodePage = \"WINDOWS-1252\"\n\n[SERIALCOMM]\nx=/dev/ttyS9\r\nbroken line\n";
  AppRegistry r(file);
  EXPECT_EQ(r.Get("General", "CodePage"), "WINDOWS-1252");
  EXPECT_EQ(r.Get("SERIALCOMM", "x"), "/dev/ttyS9");
}

// Damage an editor or a half-written copy leaves is read around: the groups after it stay.
TEST(AppRegistry, ReadsAroundDamagedLines) {
  TempDir dir;
  const auto file = dir.path() / "r.ini";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF[Security]\nFilePassword=P1\n[Other]\nk=v\n"},
      {"header without ]", "[General]\na=1\n[Security\nFilePassword=P1\n[Other]\nk=v\n"},
      {"blanks around the name", "[ Security ]\nFilePassword = P1\n[Other]\nk=v\n"},
      {"binary junk line before", "\x01\x02\xFF junk\n[Security]\nFilePassword=P1\n[Other]\nk=v\n"},
      {"CR LF lines", "[Security]\r\nFilePassword=P1\r\n[Other]\r\nk=v\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
    AppRegistry r(file);
    EXPECT_EQ(r.Get("Security", "FilePassword"), "P1");
    EXPECT_EQ(r.GetOrSet("Security", "FilePassword", "P2"), "P1");
    EXPECT_EQ(r.Get("Other", "k"), "v");
    EXPECT_EQ(r.Get("General", "FilePassword"), std::nullopt);
  }
}

// A file that cannot be read is never replaced by a change: the user's password and codes in it
// would be gone. A copy is kept aside once, under a name no earlier copy has.
TEST(AppRegistry, UnreadableFileIsNeverReplaced) {
  TempDir dir;
  const auto file = dir.path() / "r.ini";
  std::string big = "[Security]\nFilePassword=P1\n";
  big += std::string(5 * 1024 * 1024, ';');
  std::ofstream(file, std::ios::binary) << big;
  std::ofstream(dir.path() / "r.ini.bad.1") << "an earlier copy";
  AppRegistry r(file);
  EXPECT_EQ(r.Get("Security", "FilePassword"), std::nullopt);
  EXPECT_FALSE(r.Set("Ports", "x", "/dev/ttyS9"));
  EXPECT_FALSE(r.Remove("Security", "FilePassword"));
  EXPECT_FALSE(r.ReplaceGroup("Ports", {{"x", "y"}}));
  EXPECT_EQ(r.GetOrSet("Security", "FilePassword", "P2"), std::nullopt);
  EXPECT_EQ(Slurp(file), big);
  EXPECT_EQ(Slurp(dir.path() / "r.ini.bad.1"), "an earlier copy");
  EXPECT_EQ(Slurp(dir.path() / "r.ini.bad.2"), big);
  EXPECT_FALSE(fs::exists(dir.path() / "r.ini.bad.3")) << "kept aside once, not at every change";

  // Once the user puts a readable file back, changes are made again.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "[Security]\nFilePassword=P1\n";
  EXPECT_TRUE(r.Set("Ports", "x", "/dev/ttyS9"));
  EXPECT_EQ(r.Get("Security", "FilePassword"), "P1");
}

// A damaged file that stays as it is is kept aside once, not once a start: a copy that still has
// its size and time stands for it. A changed file is copied anew.
TEST(AppRegistry, AnUnchangedUnreadableFileIsNotCopiedAgain) {
  TempDir dir;
  const auto file = dir.path() / "r.ini";
  std::ofstream(file, std::ios::binary) << std::string(5 * 1024 * 1024, ';');
  const fs::path first = KeepFileAside(file, false);
  EXPECT_EQ(first, dir.path() / "r.ini.bad.1");
  EXPECT_EQ(KeepFileAside(file, false), first) << "as at the next start";
  EXPECT_FALSE(fs::exists(dir.path() / "r.ini.bad.2"));
  std::ofstream(file, std::ios::binary | std::ios::app) << "more";
  EXPECT_EQ(KeepFileAside(file, false), dir.path() / "r.ini.bad.2");
  EXPECT_EQ(Slurp(dir.path() / "r.ini.bad.2"), Slurp(file));
}

// A change keeps the user's comment lines where they stood, those above the first header too.
TEST(AppRegistry, AChangeKeepsTheCommentLines) {
  TempDir dir;
  const auto file = dir.path() / "r.ini";
  std::ofstream(file) << "; written by hand\n[Security]\n# the password: keep it\nFilePassword=P1\n"
                         "[Grid_0]\n; layout\nColumnCount=2\n; end of grid\n";
  AppRegistry r(file);
  ASSERT_TRUE(r.Set("Security", "Other", "x"));
  ASSERT_TRUE(r.ReplaceGroup("Grid_0", {{"ColumnCount", "1"}}));
  ASSERT_TRUE(r.Set("Ports", "p", "/dev/ttyS0"));
  EXPECT_EQ(Slurp(file),
            "; written by hand\n\n[Security]\n# the password: keep it\nFilePassword=P1\nOther=x\n\n"
            "[Grid_0]\n; layout\nColumnCount=1\n; end of grid\n\n[Ports]\np=/dev/ttyS0\n\n");
  EXPECT_EQ(r.Get("Security", "FilePassword"), "P1");
  EXPECT_EQ(r.Entries("Grid_0").size(), 1u);
}

// Processes starting at once on a fresh account agree on one first value.
TEST(AppRegistry, GetOrSetFromProcessesStartingAtOnce) {
  TempDir dir;
  const auto file = dir.path() / "r.ini";
  constexpr int kProcesses = 6;
  int pipes[2];
  ASSERT_EQ(::pipe(pipes), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      char go = 0;
      ::close(pipes[1]);
      const bool started = ::read(pipes[0], &go, 1) == 0;  // all start when the pipe closes
      const auto value = AppRegistry(file).GetOrSet("Security", "FilePassword", "P" + std::to_string(p));
      std::ofstream(dir.path() / ("seen" + std::to_string(p))) << (value ? *value : "none");
      _exit(started && value ? 0 : 1);
    }
    children.push_back(child);
  }
  ::close(pipes[0]);
  ::close(pipes[1]);
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string stored = *AppRegistry(file).Get("Security", "FilePassword");
  for (int p = 0; p < kProcesses; ++p) {
    EXPECT_EQ(Slurp(dir.path() / ("seen" + std::to_string(p))), stored) << p;
  }
}

TEST(AtomicFile, StaleTemporariesAreRemovedAndOthersKept) {
  TempDir dir;
  const auto target = dir.path() / "Dorod.Ini";
  const char* removed[] = {".Dorod.Ini.a1B2c3", ".Dorod.Ini.XXXXXX"};
  const char* kept[] = {"Dorod.Ini", ".Dorod.Ini.toolong7", ".Dorod.Ini.short", ".Other.Ini.a1B2c3",
                        "Dorod.Ini.bad.1"};
  for (const char* name : removed) std::ofstream(dir.path() / name) << "secret";
  for (const char* name : kept) std::ofstream(dir.path() / name) << "keep";
  EXPECT_EQ(RemoveStaleTemporaries(target), 2);
  for (const char* name : removed) EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
}

// A temporary file is named after its writer, so that one a killed writer left is found again in
// its folder whatever file it was for; a running writer's stays.
TEST(AtomicFile, AbandonedTemporariesOfAnyTargetAreRemoved) {
  TempDir dir;
  AtomicFileWriter running(dir.path() / "export.csv");
  ASSERT_TRUE(running.Open());
  const std::string temp = fs::path(running.TemporaryPath()).filename();
  EXPECT_TRUE(temp.starts_with(".export.csv.dorod-" + std::to_string(::getpid()) + "-")) << temp;
  // A writer that is gone: a child that has exited.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string gone = std::to_string(child);
  const char* kept[] = {"export.csv", ".notes.txt.a1B2c3", ".x.csv.dorod-12ab-a1B2c3", "a.dorod-1-a1B2c3"};
  for (const char* name : kept) std::ofstream(dir.path() / name) << "keep";
  const std::string abandoned[] = {".Template.kvt.dorod-" + gone + "-a1B2c3", ".data.csv.dorod-" + gone + "-Zz9Yy8"};
  for (const auto& name : abandoned) std::ofstream(dir.path() / name) << "partial";
  EXPECT_EQ(RemoveAbandonedTemporaries(dir.path()), 2);
  for (const auto& name : abandoned) EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
  EXPECT_TRUE(fs::exists(running.TemporaryPath())) << "a running writer's temporary stays";
  ASSERT_TRUE(running.Write("a,b\n") && running.Commit());
}

TEST(AppRegistry, ConcurrentSettersLoseNothing) {
  TempDir dir;
  const auto file = dir.path() / "r.ini";
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      AppRegistry r(file);
      for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(r.Set("G", "k" + std::to_string(t) + "_" + std::to_string(i), "v"));
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(AppRegistry(file).Entries("G").size(), 40u);
}

// The program and the simulator write the same file from separate processes.
TEST(AppRegistry, ConcurrentProcessesLoseNothing) {
  TempDir dir;
  const auto file = dir.path() / "r.ini";
  constexpr int kProcesses = 4;
  constexpr int kKeys = 40;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      AppRegistry r(file);
      bool ok = true;
      for (int i = 0; i < kKeys; ++i) ok = r.Set("G", "p" + std::to_string(p) + "_" + std::to_string(i), "v") && ok;
      _exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(AppRegistry(file).Entries("G").size(), std::size_t{kProcesses * kKeys});
}

TEST(LegacyCodePage, Windows1252RoundTripAndUnmappable) {
  const LegacyCodePage cp;
  struct Case {
    const char* name;
    std::string utf8;
    std::string legacy;
  };
  const Case cases[] = {
      {"ascii", "Gas 1.5 ppm", "Gas 1.5 ppm"},
      {"latin", "Müller €", "M\xFCller \x80"},
      {"cyrillic becomes one ? per character", "Жук", "???"},
      {"emoji", "a\xF0\x9F\x98\x80" "b", "a?b"},
      {"invalid utf-8 byte", "a\xFF" "b", "a?b"},
      {"cut sequence at the end", "a\xC3", "a?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cp.FromUtf8(c.utf8), c.legacy);
  }
  EXPECT_EQ(cp.ToUtf8("M\xFCller \x80"), "Müller €");
  EXPECT_EQ(cp.ToUtf8("x\x81y"), "x?y");  // undefined in Windows-1252

  // ASCII passes as it is; one other character anywhere, inside or after a run of eight bytes,
  // is converted.
  const std::string ascii = "0123456789abcdefghij";
  EXPECT_TRUE(cp.KeepsUtf8(ascii));
  for (std::size_t at = 0; at <= ascii.size(); ++at) {
    SCOPED_TRACE(at);
    std::string utf8 = ascii;
    utf8.insert(at, "\xC3\xA9");
    EXPECT_FALSE(cp.KeepsUtf8(utf8));
    std::string legacy = ascii;
    legacy.insert(at, "\xE9");
    EXPECT_EQ(cp.FromUtf8(utf8), legacy);
  }
}

TEST(LegacyCodePage, OtherAndUnknownCodePages) {
  EXPECT_EQ(LegacyCodePage("WINDOWS-1250").FromUtf8("Łódź"), "\xA3\xF3" "d\x9F");
  EXPECT_EQ(LegacyCodePage("NO-SUCH-PAGE").Name(), LegacyCodePage::kDefaultCodePage);
}

// ASCII text is not always itself: code pages where an ASCII byte names another character or
// shifts state convert it like any other text, also when the same converter served before.
TEST(LegacyCodePage, AsciiBytesThatAreNotAscii) {
  struct Case {
    const char* page;
    std::string legacy;
    std::string utf8;
    bool roundTrip;
  };
  const Case cases[] = {
      {"SHIFT_JIS", "a\\b~", "a\u00A5b\u203E", true},
      {"UTF-7", "+AGEAYgBj-", "abc", false},
      {"ISO-2022-JP", "\x1B$B0!\x1B(B", "\u4E9C", false},
      {"WINDOWS-1252", "plain", "plain", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const LegacyCodePage page(c.page);
    for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(page.ToUtf8(c.legacy), c.utf8);
    if (c.roundTrip) {
      EXPECT_EQ(page.FromUtf8(c.utf8), c.legacy);
    }
    // A writer passes ASCII on unconverted only where the conversion would not change it.
    for (const std::string ascii : {"plain", "a\\b~", "1+2"}) {
      if (page.KeepsUtf8(ascii)) {
        EXPECT_EQ(page.FromUtf8(ascii), ascii) << ascii;
      }
    }
    EXPECT_EQ(page.KeepsUtf8("plain"), std::string(c.page) != "UTF-7");
  }
}

// Fixed 8-bit fields take whole characters only, also of a code page with two-byte characters.
TEST(LegacyCodePage, CutOnCharacterBoundary) {
  const LegacyCodePage gbk("GBK");
  const std::string han = gbk.FromUtf8("\u6C14\u4F53\u6D4B");  // three two-byte characters
  ASSERT_EQ(han.size(), 6u);
  struct Case {
    const char* name;
    const LegacyCodePage& page;
    std::string legacy;
    std::size_t max;
    std::string want;
  };
  const LegacyCodePage latin;
  const Case cases[] = {
      {"fits", latin, "ABCDE", 5, "ABCDE"},
      {"single-byte cut", latin, "ABCDEFG", 5, "ABCDE"},
      {"two-byte cut between characters", gbk, "A" + han, 5, "A" + han.substr(0, 4)},
      {"two-byte never halved", gbk, han, 5, han.substr(0, 4)},
      {"nothing fits", gbk, han, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.page.CutLegacy(c.legacy, c.max), c.want);
  }
  EXPECT_EQ(gbk.FromUtf8Cut("\u6C14\u4F53x", 3), han.substr(0, 2));
  EXPECT_EQ(latin.FromUtf8Cut("M\u00FCller", 2), "M\xFC");
}

TEST(Utf16Text, ConversionsAndFields) {
  EXPECT_EQ(Utf8ToUtf16("Aé€😀"), u"Aé€😀");
  EXPECT_EQ(Utf16ToUtf8(u"Aé€😀"), "Aé€😀");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD");
  char16_t field[4];
  Utf8ToUtf16Field("abcdef", field, 4);
  EXPECT_EQ(std::u16string(field, 4), std::u16string(u"abc\0", 4));
  EXPECT_EQ(Utf16FieldToUtf8(field, 4), "abc");
  const char16_t full[3] = {u'x', u'y', u'z'};  // no terminator: stops at the capacity
  EXPECT_EQ(Utf16FieldToUtf8(full, 3), "xyz");
  Utf8ToUtf16Field("a😀", field, 3);  // the pair does not fit: no half pair left behind
  EXPECT_EQ(Utf16FieldToUtf8(field, 3), "a");
}

}  // namespace

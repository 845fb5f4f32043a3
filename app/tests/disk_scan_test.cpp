// The folder scanner: what it reports against find(1) on a fixture tree with dot-folders, links
// and a loop, stopping from a handler, files renamed while it runs, and the mounts a scan without
// start folder walks.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dialogs/disk_scan.h"
#include "framework/file_utils.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"

namespace {

// Runs Command through the shell and returns its output split into lines. If popen fails, the list
// is empty, and the callers' non-empty assertion turns that into a failure.
std::vector<std::string> CommandLines(const std::string& Command) {
    std::vector<std::string> lines;
    if (FILE* pipe = popen(Command.c_str(), "r")) {
        std::string out;
        char buffer[4096];
        // Reads until fread returns 0, so output longer than the 4096-byte buffer is kept whole.
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        pclose(pipe);
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

class DiskScanTest : public ScratchFolderTest {
protected:
    // The three handlers record into the fixture's vectors and counter, which each test compares
    // afterwards. Tests that need other behaviour replace OnFileFound.
    void SetUp() override {
        ScratchFolderTest::SetUp();
        uitest::Start();
        scan_ = new TDiskScan(nullptr);
        scan_->OnFileFound = [this](TObject*, const std::string& Name) { files_.push_back(Name); };
        scan_->OnDirFound = [this](TObject*, const std::string& Name) { dirs_.push_back(Name); };
        scan_->OnScanFinish = [this](TObject*) { ++finished_; };
    }
    void TearDown() override {
        // scan_ was created with no owner, so it is freed here.
        scan_->Free();
        ScratchFolderTest::TearDown();
    }
    void Make(const std::string& Name) {
        // Creates any missing parent folders first, then writes the file's own name as its
        // contents.
        std::filesystem::create_directories(ExtractFilePath(dir_ + Name));
        std::ofstream(dir_ + Name) << Name;
    }
    // dir_ without its trailing delimiter, which is the form in which the scanner reports the
    // start folder.
    std::string Root() const { return ExcludeTrailingPathDelimiter(dir_); }

    TDiskScan* scan_ = nullptr;
    std::vector<std::string> files_, dirs_;
    int finished_ = 0;
};

}  // namespace

TEST_F(DiskScanTest, ReportsWhatFindListsFollowingNoLinkAndEnteringNoDotFolder) {
    for (const char* f :
         {"a.jpg", ".hidden.jpg", "b/c.png", "b/d/e.gif", "b/d/f", ".git/config", "g h/i j.txt", "b/.cache/x.jpg"})
        Make(f);
    std::filesystem::create_directories(dir_ + "empty");
    symlink("..", (dir_ + "b/d/loop").c_str());  // a folder link back up: never followed
    symlink((dir_ + "b").c_str(), (dir_ + "to_b").c_str());
    symlink((dir_ + "a.jpg").c_str(), (dir_ + "link.jpg").c_str());  // a link to a file is a file
    symlink((dir_ + "nowhere").c_str(), (dir_ + "dangling.jpg").c_str());
    mkfifo((dir_ + "pipe").c_str(), 0600);

    scan_->SetStartDirectory(Root());
    EXPECT_TRUE(scan_->Scan());
    EXPECT_EQ(finished_, 1);
    // find prunes dot-folders below the root. -xtype f lists regular files and links that resolve
    // to files, so the dangling link, the fifo and the folder links are left out, and the scanner
    // must leave them out too.
    const std::string find = "find '" + Root() + "' -mindepth 1 -type d -name '.*' -prune -o ";
    const std::vector<std::string> expectedFiles = CommandLines(find + "-xtype f -print | sort");
    ASSERT_FALSE(expectedFiles.empty());
    EXPECT_EQ(Sorted(files_), expectedFiles);
    std::vector<std::string> expectedDirs = CommandLines(find + "-type d -print | sort");
    // find's -mindepth 1 omits the start folder, but the scanner reports it as a folder, so it is
    // added here. -type d does not follow links, so to_b and loop are not expected.
    expectedDirs.push_back(Root());
    EXPECT_EQ(Sorted(dirs_), Sorted(expectedDirs));
    // Each once, with no cut and no "." or ".." among them.
    for (const std::string& f : files_) {
        EXPECT_EQ(std::count(files_.begin(), files_.end(), f), 1) << f;
        EXPECT_EQ(f.find("/./"), std::string::npos);
    }
}

TEST_F(DiskScanTest, StopInAHandlerEndsTheScanAndTheFinishStillFires) {
    for (const char* f : {"a/1.jpg", "a/2.jpg", "a/3.jpg", "b/4.jpg", "c.jpg"}) Make(f);
    scan_->SetStartDirectory(Root());
    scan_->OnFileFound = [this](TObject*, const std::string& Name) {
        files_.push_back(Name);
        // Stop is called from inside the handler for the second file.
        if (files_.size() == 2) scan_->Stop();
    };
    scan_->Scan();
    // The root is reported first, then a and its first two files. c.jpg in the root and folder b
    // are never reached.
    EXPECT_EQ(files_, (std::vector<std::string>{dir_ + "a/1.jpg", dir_ + "a/2.jpg"}));
    EXPECT_EQ(dirs_, (std::vector<std::string>{Root(), dir_ + "a"}));
    EXPECT_EQ(finished_, 1);

    // The next scan starts afresh.
    files_.clear();
    scan_->OnFileFound = [this](TObject*, const std::string& Name) { files_.push_back(Name); };
    // Stop does not carry over: a fresh scan sees all five files and fires the finish a second
    // time.
    scan_->Scan();
    EXPECT_EQ(files_.size(), 5u);
    EXPECT_EQ(finished_, 2);
}

TEST_F(DiskScanTest, AFileRenamedOrMadeWhileTheScanRunsIsNotMetAgain) {
    for (const char* f : {"a.bmp", "b.bmp", "sub/c.bmp"}) Make(f);
    scan_->SetStartDirectory(dir_);  // a trailing "/" is no second one
    // As each file is reported, it is renamed to .png and a .new file is made beside it. Neither
    // new name may turn up in the same scan.
    scan_->OnFileFound = [this](TObject*, const std::string& Name) {
        files_.push_back(Name);
        ASSERT_TRUE(RenameFile(Name, ChangeFileExt(Name, ".png")));
        std::ofstream(ChangeFileExt(Name, ".new")) << "x";
    };
    scan_->Scan();
    EXPECT_EQ(files_, (std::vector<std::string>{dir_ + "a.bmp", dir_ + "b.bmp", dir_ + "sub/c.bmp"}));
}

TEST_F(DiskScanTest, AnExceptionFromAHandlerReachesTheCallerWithoutTheFinish) {
    Make("a.jpg");
    scan_->SetStartDirectory(Root());
    scan_->OnFileFound = [](TObject*, const std::string&) { throw std::runtime_error("handler"); };
    // The exception leaves Scan, and the finish handler must not have run.
    EXPECT_THROW(scan_->Scan(), std::runtime_error);
    EXPECT_EQ(finished_, 0);
}

TEST(DiskScanMounts, OnlyLocalDisksAreWalkedEachDeviceOnce) {
    // Mount points in mountinfo escape spaces as \040. Only /, /boot and /data disk are expected.
    // The proc, sysfs, network, tmpfs, fuse and devpts mounts are left out, and so are the vfat
    // stick, the CD, the loop-mounted squashfs and /srv/www, a second mount of device 8:1.
    const std::string text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "23 22 0:5 / /proc rw shared:2 - proc proc rw\n"
        "24 22 0:6 / /sys rw shared:3 - sysfs sysfs rw\n"
        "25 22 8:2 / /boot rw shared:4 - ext4 /dev/sda2 rw\n"
        "26 22 8:17 / /media/ann/USB\\040STICK rw shared:5 - vfat /dev/sdb1 rw\n"
        "27 22 8:3 / /data\\040disk rw shared:6 - xfs /dev/sda3 rw\n"
        "28 22 0:40 / /mnt/share rw shared:7 - nfs4 server:/export rw\n"
        "29 22 0:41 / /dev/shm rw shared:8 - tmpfs tmpfs rw\n"
        "30 22 11:0 / /mnt/cdrom ro shared:9 - iso9660 /dev/sr0 ro\n"
        "31 22 0:42 / /run/user/1000/gvfs rw shared:10 - fuse.gvfsd-fuse gvfsd-fuse rw\n"
        "32 22 8:1 /home/ann/www /srv/www rw shared:11 - ext4 /dev/sda1 rw\n"
        "33 22 0:43 / /mnt/smb rw shared:12 - cifs //nas/photos rw\n"
        "34 22 7:0 / /snap/core/1 ro shared:13 - squashfs /dev/loop0 ro\n"
        "35 22 0:44 / /dev/pts rw shared:14 - devpts devpts rw\n";
    EXPECT_EQ(TDiskScan::LocalDiskMounts(ParseMountInfo(text)), (std::vector<std::string>{"/", "/boot", "/data disk"}));
    // A container's root on an overlay is its disk.
    EXPECT_EQ(TDiskScan::LocalDiskMounts(ParseMountInfo("1 0 0:50 / / rw - overlay overlay rw,lowerdir=/x\n"
                                                        "2 1 0:51 / /proc rw - proc proc rw\n")),
              (std::vector<std::string>{"/"}));
}

TEST_F(DiskScanTest, WithoutAStartFolderEachLocalDiskOfTheTableIsWalked) {
    Make("disk1/a.jpg");
    Make("disk2/b.jpg");
    Make("usb/c.jpg");
    Make("etc_hosts");
    const std::string table = "22 1 8:1 / " + dir_ + "disk1 rw - ext4 /dev/sdx1 rw\n" + "23 1 0:5 / " + dir_ +
                              "usb rw - nfs server:/usb rw\n" + "24 1 8:2 / " + dir_ +
                              "disk2 rw - ext4 /dev/sdx2 rw\n" + "25 1 8:3 / " + dir_ +
                              "etc_hosts rw - ext4 /dev/sdx3 rw\n";
    // MountTableSource replaces the system's table, so a scan with no start folder walks only
    // these mounts, in table order.
    scan_->MountTableSource = [table] { return ParseMountInfo(table); };
    scan_->Scan();
    // The nfs mount is skipped, and the ext4 entry whose mount point is a file yields nothing.
    EXPECT_EQ(files_, (std::vector<std::string>{dir_ + "disk1/a.jpg", dir_ + "disk2/b.jpg"}));
    EXPECT_EQ(finished_, 1);
}

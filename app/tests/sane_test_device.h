#pragma once
// SANE's "test" device as the scanner for the tests of the scan dialog and its command: a private
// configuration naming only that backend (no hardware is probed), our source manager from the
// program folder, and the engine's own user interface hidden.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "framework/dynlib.h"
#include "framework/file_utils.h"
#include "framework/registry.h"
#include "imaging/formats/twain.h"
#include "platform/sane_dsm/sane_source.h"

class TSaneTestDevice {
public:
    // SANE and its test backend stay loaded for the whole run, so that what they leave allocated
    // when closed is told apart by its library (.ci/lsan.supp).
    static void KeepLoaded() {
        void* sane = dlopen("libsane.so.1", RTLD_NOW | RTLD_NODELETE);
        Dl_info info{};
        if (!sane || !dladdr(dlsym(sane, "sane_init"), &info) || !info.dli_fname) return;
        dlopen((ExtractFilePath(info.dli_fname) + "sane/libsane-test.so.1").c_str(), RTLD_NOW | RTLD_NODELETE);
    }
    static bool Available() { return std::system("command -v scanimage > /dev/null 2>&1") == 0; }

    // The configuration lives in one folder for the whole run (the backends, loaded once, keep
    // to the folder they first read).
    TSaneTestDevice() : FFolder(Folder()) {
        ForceDirectories(FFolder);
        std::ofstream(FFolder + "dll.conf") << "test\n";
        Configure("");
        setenv("SANE_CONFIG_DIR", FFolder.c_str(), 1);
        SetWindowsDirectory(LUMORA_PROGRAM_DIR);
        TWAIN_SetHideUI(true);
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (reg.OpenKey(SaneSourceKey, false)) reg.DeleteValue(SaneSourceValue);
    }
    ~TSaneTestDevice() {
        for (const char* f : {"dll.conf", "test.conf"}) DeleteFile(FFolder + f);
        RemoveDir(FFolder);
        TWAIN_SetHideUI(false);
        SetWindowsDirectory("");
        unsetenv("SANE_CONFIG_DIR");
    }
    TSaneTestDevice(const TSaneTestDevice&) = delete;
    TSaneTestDevice& operator=(const TSaneTestDevice&) = delete;

    // A small colour pattern at 25 dpi from the flatbed, changed by the Extra lines (every
    // setting is written: the backend keeps the last ones read while it stays loaded).
    void Configure(const std::string& Extra) {
        std::ofstream(FFolder + "test.conf") << "resolution 25.0\nbr_x 26.0\nbr_y 12.0\nmode Color\ndepth 8\n"
                                                "hand-scanner false\nthree-pass false\nthree-pass-order RGB\n"
                                                "test-picture \"Color pattern\"\nread-status-code \"Default\"\n"
                                             << Extra;
    }

private:
    static const std::string& Folder() {
        static const std::string folder = GetTempPath() + "lumora_sane_" + std::to_string(::getpid()) + "/";
        return folder;
    }
    std::string FFolder;
};

/*
 * Gives tests real files and folders by calling the Win32 file functions directly. A test makes a
 * folder, fills and inspects it by path, and finally passes that path to the tree removal. Nothing
 * is kept between calls except the counter that makes folder names unique. Most failures are
 * reported to gtest rather than returned, so a running test is needed.
 */
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

std::string create_scratch_folder(const std::string& prefix)
{
    char temp[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, temp);
    EXPECT_GT(length, 0u);
    EXPECT_LT(length, static_cast<DWORD>(MAX_PATH));
    // Lives across calls, so a second folder with the same prefix gets another number; the process
    // id separates test programs running side by side.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = std::string(temp) + prefix + "_" + std::to_string(GetCurrentProcessId()) + "_" +
                                std::to_string(++counter);
        if (CreateDirectoryA(candidate.c_str(), nullptr))
            return candidate;
    }
    ADD_FAILURE() << "no temporary folder below " << temp;
    return "";
}

void raw_remove_tree(const std::string& path)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string full = path + "\\" + name;
            // DeleteFileA refuses read-only files, so the attributes are cleared first; found
            // still holds the old ones for the directory check.
            SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                raw_remove_tree(full);
            else
                EXPECT_TRUE(DeleteFileA(full.c_str())) << full;
        } while (FindNextFileA(search, &found));
        // The search handle must be closed first, as an open one keeps the folder from being
        // removed.
        FindClose(search);
    }
    EXPECT_TRUE(RemoveDirectoryA(path.c_str())) << path;
}

std::string raw_file_text(const std::string& path)
{
    // Shared for reading and writing, so that it reads a file other handles hold.
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return "(missing)";
    std::string content;
    char block[4096];
    DWORD got = 0;
    // A successful read of zero bytes marks the end of the file.
    while (ReadFile(handle, block, sizeof block, &got, nullptr) && got > 0)
        content.append(block, got);
    CloseHandle(handle);
    return content;
}

bool raw_exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void raw_write(const std::string& path, const std::string& bytes, unsigned long attributes)
{
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, handle) << path;
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(bytes.size(), written);
    CloseHandle(handle);
    if (attributes) {
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes)) << path;
    }
}

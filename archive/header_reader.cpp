#include "archive/header_reader.h"

#include "archive/corrupt_archive.h"
#include "archive/decompress.h"
#include "archive/file_entry.h"
#include "archive/name_rules.h"

void read_stored_date(Buffer& block, FileDate& date)
{
    block.read_i32(date.year);
    block.read_i32(date.month);
    block.read_i32(date.day);
    block.read_i32(date.hour);
    block.read_i32(date.minute);
    block.read_i32(date.second);
}

void read_header(Buffer& block, uint32_t key, ArchiveHeader& header)
{
    block.xor_key(key);
    decompress_buffer(block); // an uncompressed header is used as it is
    block.seek(0);

    // Fields past the end of a short header read as zeros and empty texts.
    block.read_u32(header.flags);
    if ((header.flags & FLAG_CHECKSUMS) && block.checksum() != key)
        report_corrupt_archive(CORRUPT_HEADER_CHECKSUM);
    read_stored_date(block, header.archive_date);
    block.read_u32(header.stub_checksum);
    block.read_i32(header.file_count);
    block.read_i32(header.data_size);
    if (header.data_size < 0)
        report_corrupt_archive(CORRUPT_HEADER_SIZE);
    // Names become folders, keys and parts of messages; texts are shown and run.
    String* names[] = {&header.publisher, &header.product_name, &header.product_start_menu,
                       &header.default_dir, &header.version, &header.product_registry_key};
    String* texts[] = {&header.welcome_text,        &header.license_text,       &header.readme_text,
                       &header.pre_install_batch,   &header.post_install_batch, &header.exit_batch,
                       &header.pre_uninstall_batch, &header.post_uninstall_batch};
    for (String* name : names) {
        if (block.string_length() > NAME_MAX_BYTES)
            report_corrupt_archive(CORRUPT_HEADER_TEXT_TOO_LONG);
        block.read_string(*name);
    }
    for (String* text : texts) {
        if (block.string_length() > HEADER_TEXT_MAX_BYTES)
            report_corrupt_archive(CORRUPT_HEADER_TEXT_TOO_LONG);
        block.read_string(*text);
    }

    // The start-menu folder is made below the user's Programs folder.
    if (folder_name_fault(header.product_start_menu.c_str()) != NameFault::none)
        report_corrupt_archive(CORRUPT_ENTRY_UNSAFE_NAME);
}

// The fields of the archive's records in their stored order: one list that the
// reader (archive/) and the writer (tools/archive_writer) both walk, so the two
// cannot disagree on the layout (archive/FORMAT.md, sections 5 and 7).
//
// A visitor has word(uint32_t&), int32(int32_t&), date(FileDate&) (which may walk
// visit_date_fields), name(T&) for a
// text joined to folders and keys, and text(T&) for a longer text; T is the
// side's own text type.
#pragma once

#include <type_traits>

// A stored date: six int32, year first (FileDate), STORED_DATE_SIZE bytes.
constexpr int STORED_DATE_SIZE = 24;

template <typename Date, typename Visitor>
void visit_date_fields(Date& date, Visitor& visit)
{
    visit.int32(date.year);
    visit.int32(date.month);
    visit.int32(date.day);
    visit.int32(date.hour);
    visit.int32(date.minute);
    visit.int32(date.second);
}

// The decoded header (ArchiveHeader, or the builder's HeaderRecord). Its texts
// are walked from tables of their members: one loop instead of a call written
// out for each.
template <typename Header, typename Visitor>
void visit_header_fields(Header& header, Visitor& visit)
{
    using Record = std::remove_const_t<Header>;
    using Text = decltype(Record::publisher);
    static constexpr Text Record::*names[] = {
        &Record::publisher,   &Record::product_name, &Record::product_start_menu,
        &Record::default_dir, &Record::version,      &Record::product_registry_key,
    };
    static constexpr Text Record::*texts[] = {
        &Record::welcome_text,       &Record::license_text,        &Record::readme_text,
        &Record::pre_install_batch,  &Record::post_install_batch,  &Record::exit_batch,
        &Record::pre_uninstall_batch, &Record::post_uninstall_batch,
    };
    visit.word(header.flags);
    visit.date(header.archive_date);
    visit.word(header.stub_checksum);
    visit.int32(header.file_count);
    visit.int32(header.data_size);
    for (Text Record::*name : names)
        visit.name(header.*name);
    for (Text Record::*text : texts)
        visit.text(header.*text);
}

// A file entry up to its content: then come content_size bytes of content.
template <typename Entry, typename Visitor>
void visit_entry_head(Entry& entry, Visitor& visit)
{
    visit.name(entry.name);
    visit.word(entry.type);
    visit.word(entry.attributes);
    visit.int32(entry.content_size);
}

// A file entry after its content.
template <typename Entry, typename Visitor>
void visit_entry_tail(Entry& entry, Visitor& visit)
{
    visit.word(entry.content_checksum);
    visit.date(entry.date);
    visit.name(entry.label);
}

// The fields of the archive's records in their stored order: one list that the
// reader (archive/) and the writer (tools/archive_writer) both walk, so the two
// cannot disagree on the layout (archive/FORMAT.md, sections 5 and 7).
//
// A visitor has word(uint32_t&), int32(int32_t&), date(FileDate&) (which may walk
// visit_date_fields), name(T&) for a
// text joined to folders and keys, and text(T&) for a longer text; T is the
// side's own text type.
#pragma once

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

// The decoded header (ArchiveHeader, or the builder's HeaderRecord).
template <typename Header, typename Visitor>
void visit_header_fields(Header& header, Visitor& visit)
{
    visit.word(header.flags);
    visit.date(header.archive_date);
    visit.word(header.stub_checksum);
    visit.int32(header.file_count);
    visit.int32(header.data_size);
    visit.name(header.publisher);
    visit.name(header.product_name);
    visit.name(header.product_start_menu);
    visit.name(header.default_dir);
    visit.name(header.version);
    visit.name(header.product_registry_key);
    visit.text(header.welcome_text);
    visit.text(header.license_text);
    visit.text(header.readme_text);
    visit.text(header.pre_install_batch);
    visit.text(header.post_install_batch);
    visit.text(header.exit_batch);
    visit.text(header.pre_uninstall_batch);
    visit.text(header.post_uninstall_batch);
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

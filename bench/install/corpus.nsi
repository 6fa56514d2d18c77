; The benchmark corpus as an NSIS 3 installer, for comparison with ours. The run
; script copies this file next to the corpus tree and compiles it with
;   makensis -DCOMPRESSOR=zlib -DOUTFILE=nsis-zlib.exe corpus.nsi
;   "-DCOMPRESSOR=/SOLID lzma" for the solid LZMA one,
;   -DEMPTY for an installer of one empty section: the size of NSIS's stub.
; and runs it silently: nsis-zlib.exe /S /D=C:\...
Unicode true
Target amd64-unicode
RequestExecutionLevel user
; The installer checks its own checksum, as ours does (checksums = true).
CRCCheck on
Name "Corpus"
InstallDir "$PROGRAMFILES64\Quorvane Bench\Corpus"
SetCompressor /FINAL ${COMPRESSOR}
OutFile "${OUTFILE}"

Section
!ifndef EMPTY
    SetOutPath "$INSTDIR"
    File "corpus/*.dll"
    SetOutPath "$INSTDIR\licenses"
    File "corpus/licenses/*"
!endif
SectionEnd

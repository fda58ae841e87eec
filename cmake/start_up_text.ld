/* The code every run executes, placed together at the start of the text:
   a short run then maps its code in one or two 64 KiB fault-around windows
   instead of one for each place the linker would scatter it to. Only the
   order changes; a name missing here (renamed, inlined) costs a page fault,
   never a wrong build. This script is added to the linker's own by INSERT.
   The whole of the code stays one .text section, which tools such as
   valgrind expect: after the start-up code come .fini, which every run also
   calls at its exit, and then the rest in the linker's own order. */
SECTIONS
{
  .text :
  {
    *crt1.o(.text .text.*)
    *crti.o(.text .text.*)
    *crtbegin*.o(.text .text.*)
    *(.text.startup .text.startup.*)
    *(.text.hot .text.hot.*)
    /* the programs' start, their arguments and output */
    *(.text._ZN12_GLOBAL__N_14listEiPPc .text._ZN12_GLOBAL__N_14siftEiPPc)
    *(.text._ZN8platform*)
    *(.text._ZN9generator*)
    *(.text._ZN9memo_text26drop_lone_carriage_returnsEPcS0_ .text._ZN9memo_text8text_endEPKcS1_)
    *(.text._ZNSt6vectorIN8platform8argumentESaIS1_EED*)
    /* the one-thread scan of a small file */
    *(.text._ZN6finder10carry_tail* .text._ZN6finder10clean_from* .text._ZN6finder10scan_lines*)
    *(.text._ZN6finder11print_lines* .text._ZN6finder12_GLOBAL__N_110pass_lines*)
    *(.text._ZN6finder12_GLOBAL__N_115scan_lines_from* .text._ZN6finder12scan_records*)
    *(.text._ZN6finder13bytes_pattern* .text._ZN6finder13tail_too_long* .text._ZN6finder13title_matched*)
    *(.text._ZN6finder14make_long_line* .text._ZN6finder14tail_ends_text* .text._ZN6finder15clear_long_line*)
    *(.text._ZN6finder15find_empty_line* .text._ZN6finder15prepare_pattern*)
    *(.text._ZN6finder15scan_records_in* .text._ZN6finder15start_line_scan* .text._ZN6finder16make_line_buffer*)
    *(.text._ZN6finder16make_scan_memory* .text._ZN6finder17find_special_byte* .text._ZN6finder17parse_finder_call*)
    *(.text._ZN6finder17reset_line_buffer* .text._ZN6finder17scans_in_parallel* .text._ZN6finder18scan_records_alone*)
    *(.text._ZN6finder19find_last_line_feed* .text._ZN6finder21active_search_kernels*)
    *(.text._ZN6finder23find_pattern_or_special* .text._ZN6finder24available_search_kernels*)
    *(.text._ZN6finder4fill* .text._ZNK6finder19page_aligned_delete*)
    *(.text._ZN6finder12kernel_parts18find_pair_portable* .text._ZN6finder12kernel_parts21find_special_portable*)
    /* the raw search, in each vector variant */
    *(.text._ZN6finder7generic12find_patternI* .text._ZN6finder7generic12find_specialI*)
    *(.text._ZN6finder7generic13rarest_roundsI* .text._ZN6finder7generic15find_empty_lineI*)
    *(.text._ZN6finder7generic14one_pass_roundI*9pair_test*)
    *(.text._ZN6finder7generic17first_shown_roundI* .text._ZN6finder7generic19find_last_line_feedI*)
    *(.text._ZN6finder7generic23find_pattern_or_specialI* .text._ZN6finder7generic9find_pairI*)
    *(.text._ZN6finder*_search12_GLOBAL__N_117first_shown_round*)
    /* what the C++ runtime runs in every program */
    *(.text._Znwm .text._Znam .text._ZnwmSt11align_val_t .text._ZnamSt11align_val_t*)
    *(.text._ZdlPv .text._ZdlPvm .text._ZdaPv .text._ZdlPvSt11align_val_t .text._ZdaPvSt11align_val_t)
    *(.text._ZSt13set_terminatePFvvE .text.__cxa_guard_acquire .text.__cxa_guard_release .text.__popcountdi2)
    *(.text._ZN12_GLOBAL__N_113constant_init*)
    *libgcc.a:_popcount*.o(.text)  /* aligned operator new calls it */
    KEEP (*(SORT_NONE(.fini)))
    *(.text.unlikely .text.*_unlikely .text.unlikely.*)
    *(.text.exit .text.exit.*)
    *(SORT(.text.sorted.*))
    *(.text .stub .text.* .gnu.linkonce.t.*)
  }
}
INSERT AFTER .plt.sec;

/* The read-only data goes into the first read-only segment, beside the
   headers, symbols and relocations that the loader reads in every run: a
   short run then takes no page fault of its own for it. The unwinding
   tables stay in the read-only segment after the code. */
SECTIONS
{
  .rodata.early : { *(.rodata .rodata.* .gnu.linkonce.r.*) }
}
INSERT AFTER .rela.plt;

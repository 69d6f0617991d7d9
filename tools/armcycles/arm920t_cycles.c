/*
 * arm920t_cycles.c - a TCG plugin for qemu-arm 7.2 (plugin API version 1) that estimates the
 * core cycles an ARM920T takes for what the guest executes: the ARM9TDMI pipeline's cycles per
 * instruction class (arm9tdmi_decode.c), both 16 KB caches (arm920t_cache.c), a write buffer and
 * one memory bus (arm920t_bus.c). It runs one cache simulation and, on it, one timing per memory
 * timing asked for (the caches' hits and misses do not depend on time; the stalls do).
 *
 * Marks: when the guest calls getpid (ARM EABI syscall 20) with r0 == MARK_MAGIC, the plugin
 * records (r1, executed instructions, cycles at each memory timing). The guest brackets what it
 * wants measured with such calls:
 *     syscall(SYS_getpid, 0x1c0c0u, label);
 * Output, one line per mark:  mark LABEL INSNS INSN_DELTA CYCLES_1 CYCLES_2 ...
 * (cumulative cycles, one column per memory timing, in the order given), the same first four
 * columns as the instruction counter's so that its readers work on either.
 *
 * Arguments:  out=FILE       write the totals and the marks to FILE (default: stderr)
 *             fill=A:B:C     line-fill costs in core cycles, up to four (default 16:24:40)
 *             write=A:B:C    the cost of a one-word buffered write with each fill, as many
 *                            (default: F - 14 each, the fill's latency with one word's transfer)
 *             seed=N         the caches' replacement sequence (default 1)
 *
 * Build: gcc -O2 -shared -fPIC -fvisibility=hidden -o libarm920t_cycles.so tools/armcycles/...c
 * Use:   qemu-arm -cpu arm926 -plugin ./libarm920t_cycles.so,out=cycles.txt PROGRAM ...
 *
 * ---- the model ----
 * Core (ARM9TDMI, five-stage pipeline; the instruction cycle timings of its reference manual):
 *   data processing                1, +1 with a register-specified shift (Rs)
 *   data processing writing the PC 3, +1 with a register-specified shift
 *   B, BL, BX (taken)              3; a conditional branch that is not taken 1
 *   LDR (word)                     1, +1 load-use interlock when the next instruction reads the
 *                                  loaded register
 *   LDRB, LDRH, LDRSB, LDRSH       1, +2 when the next instruction reads the loaded register,
 *                                  +1 when the one after it does (the byte/halfword aligner
 *                                  needs one more stage)
 *   LDR to the PC                  5
 *   STR, STRB, STRH                1
 *   LDM of n registers             n (2 for one register), +1 when the next instruction reads
 *                                  the last loaded register, +4 when the PC is loaded
 *   STM of n registers             n (2 for one register); it reads the registers it stores as
 *                                  it stores them, so a load just before it does not interlock
 *                                  on them (on its base register it does)
 *   LDM/STM memory accesses        word k (from 0) at the instruction's cycle k: a miss on it
 *                                  is timed from there, not from the instruction's end
 *   SWP, SWPB                      2, +1 when the next instruction reads the loaded register
 *   MUL 1+m, MLA 2+m, [SU]MULL 2+m, [SU]MLAL 3+m: m is the multiplier's early termination, 1 to
 *                                  4 by the significant bytes of Rs (signed: leading ones count
 *                                  as zeros; UMULL/UMLAL: zeros only). Rs is known when a MOV
 *                                  or MVN of an immediate set it earlier in the same block and
 *                                  nothing wrote it since; otherwise m is MUL_M_BOUND (4), the
 *                                  full-length multiply: an upper bound, as qemu 7.2's plugins
 *                                  cannot read registers.
 *   SWI                            3
 *   MRS 1, MSR 1 (flags only) or 3
 *   an instruction whose condition fails: 1. Seen for loads, stores and branches (no memory
 *   access / the next block starts at the next instruction); a failed data-processing
 *   instruction with a register shift, or a failed multiply, is charged as if it ran.
 *   Coprocessor instructions: 1 (soft-float code has none; they are counted).
 *   Thumb instructions (none in our ARM-state builds): 1 each, counted.
 *   Interlocks are seen within a translated block (a block ends at every branch).
 * Caches (ARM920T): 16 KB instruction and 16 KB data, each 8 segments (address bits [7:5]) of
 *   64 ways, 32-byte lines, pseudo-random replacement from a seeded generator (a segment's empty
 *   ways first). The data cache is write-back and allocates on read misses only: a store that
 *   hits marks its half line dirty (two dirty bits a line, one per four words), a store that
 *   misses goes to the write buffer; a replaced line's dirty halves are written out through the
 *   write buffer as one burst of 4 or 8 words.
 *   Instruction fetch: every line a block's instructions span, each time the block runs.
 * Memory: one bus at half the core clock (two core cycles a word). A line fill (8 words) costs
 *   F core cycles, the fill parameter; a buffered write of k words W + 2(k - 1), W the write
 *   parameter. A line fill waits until the write buffer has drained, then stalls the core F.
 * Write buffer (ARM920T: 16 words, 4 addresses): a FIFO of at most 4 entries and 16 words,
 *   draining one entry at a time whenever the bus is free; the words of one STM to consecutive
 *   addresses form one entry. A store that finds it full stalls the core until the oldest entry
 *   has been written.
 */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "arm920t_bus.h"
#include "arm920t_cache.h"
#include "arm9tdmi_decode.h"
#include "qemu_plugin_v1.h"

#define EXPORT __attribute__((visibility("default")))
EXPORT int qemu_plugin_version = 1;

#define ARM_NR_GETPID 20
#define MARK_MAGIC 0x1c0c0u
#define MAX_TIMINGS 4

/* ---- what translation learns about each block and each memory instruction ---- */
struct mem_insn {
    uint32_t offset;    /* static cycles of the block's instructions before this one */
    uint32_t extra;     /* cycles beyond the 1 a failed condition costs, charged when it runs */
};

struct block {
    uint64_t vaddr;
    uint32_t static_cycles;     /* every instruction's cost that does not need run-time facts */
    uint32_t n_insns;
    uint32_t first_line, n_lines;  /* instruction-cache lines the block spans */
    uint64_t fallthrough;       /* address after the block's last instruction */
    uint32_t taken_extra;       /* a conditional PC write ends it: cycles more when it is taken */
    uint32_t n_mul, n_mul_bound;   /* multiplies, and those charged at MUL_M_BOUND */
};

/* ---- the run's state: one plugin, one guest, one vCPU ---- */
static struct cache icache, dcache;
static struct bus bus[MAX_TIMINGS];
static unsigned n_timings = 3;
static uint64_t insn_start[MAX_TIMINGS];    /* cycle the running memory instruction started */
static uint32_t access_index;               /* its accesses so far */
static uint64_t executed;       /* guest instructions */
static uint64_t executions;     /* memory instructions run, to tell one STM's words apart */
static const struct block *cur_block, *prev_block;
static const struct mem_insn *cur_mem;
static uint64_t thumb_insns, coproc_insns, translated, executed_mul, executed_mul_bound;

static void block_exec(unsigned int vcpu, void *userdata)
{
    (void)vcpu;
    const struct block *b = userdata;
    /* The previous block ended with a conditional branch or PC write: taken unless this block
       starts where it falls through. */
    const uint32_t taken = prev_block && prev_block->taken_extra && b->vaddr != prev_block->fallthrough
                               ? prev_block->taken_extra : 0;
    for (unsigned v = 0; v < n_timings; v++) bus[v].clock += taken + b->static_cycles;
    executed += b->n_insns;
    executed_mul += b->n_mul;
    executed_mul_bound += b->n_mul_bound;
    cur_block = b;
    cur_mem = NULL;
    prev_block = b;
    for (uint32_t i = 0; i < b->n_lines; i++) {
        const uint32_t line = b->first_line + i;
        icache.accesses++;
        if (cache_resident(&icache, line)) continue;
        icache.misses++;
        cache_fill(&icache, line);
        for (unsigned v = 0; v < n_timings; v++)
            bus[v].clock += bus_line_fill(&bus[v], bus[v].clock - b->static_cycles);
    }
}

/* Charges a stall to the core and to the rest of the running instruction. */
static void stall(unsigned v, uint64_t cycles)
{
    bus[v].clock += cycles;
    insn_start[v] += cycles;
}

static void mem_access(unsigned int vcpu, qemu_plugin_meminfo_t info, uint64_t vaddr, void *userdata)
{
    (void)vcpu;
    const struct mem_insn *m = userdata;
    if (m != cur_mem) {
        /* the instruction's first access: it ran, so it costs what it costs when it runs */
        cur_mem = m;
        executions++;
        access_index = 0;
        for (unsigned v = 0; v < n_timings; v++) {
            insn_start[v] = bus[v].clock - cur_block->static_cycles + m->offset;
            bus[v].clock += m->extra;
        }
    }
    const uint32_t k = access_index++;
    const uint32_t addr = (uint32_t)vaddr;
    const uint32_t line = addr >> LINE_SHIFT;
    dcache.accesses++;
    const bool resident = cache_resident(&dcache, line);
    if (qemu_plugin_mem_is_store(info)) {
        if (resident) {
            cache_mark_dirty(&dcache, addr);
            return;
        }
        dcache.misses++;
        for (unsigned v = 0; v < n_timings; v++)
            stall(v, bus_write(&bus[v], insn_start[v] + k, addr & ~3u, 1, executions));
        return;
    }
    if (resident) return;
    dcache.misses++;
    /* The replaced line's dirty halves go to the write buffer first; the fill waits for them. */
    const struct castout out = cache_fill(&dcache, line);
    for (unsigned v = 0; v < n_timings; v++) {
        if (out.words) stall(v, bus_write(&bus[v], insn_start[v] + k, out.addr, out.words, 0));
        stall(v, bus_line_fill(&bus[v], insn_start[v] + k));
    }
}

/* ---- translation: a block's static cycles, interlocks and multiplies ---- */

/* Cycles the instruction at I adds by holding up the next ones: a load whose register the next
   instruction (or, for a byte or halfword, the one after) reads in its execute stage. */
static uint32_t interlock(const struct decoded *ds, size_t i, size_t n)
{
    const struct decoded *d = &ds[i];
    if (d->loads < 0) return 0;
    const uint16_t r = reg_bit((unsigned)d->loads);
    const bool next = i + 1 < n && (ds[i + 1].reads & r);
    const bool after = i + 2 < n && (ds[i + 2].reads & r);
    if (d->kind == K_LOAD_NARROW) return next ? 2 : after ? 1 : 0;
    return next ? 1 : 0;
}

/* Decodes the block's N instructions into DS, adding each multiply's m: from Rs's value where
   an immediate move earlier in the block set it, else the bound. */
static void decode_block(struct qemu_plugin_tb *tb, size_t n, struct decoded *ds, struct block *b,
                         bool *thumb)
{
    uint16_t known = 0;         /* registers holding a value known here */
    uint32_t value[16] = {0};
    for (size_t i = 0; i < n; i++) {
        const struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, i);
        if (qemu_plugin_insn_size(insn) != 4) {
            *thumb = true;
            ds[i] = (struct decoded){.cycles = 1, .loads = -1, .constant_reg = -1, .writes = 0xFFFF};
            known = 0;
            continue;
        }
        uint32_t word;
        memcpy(&word, qemu_plugin_insn_data(insn), 4);
        struct decoded *d = &ds[i];
        *d = arm9tdmi_decode(word);
        if (d->kind == K_MULTIPLY) {
            const uint16_t rs = reg_bit((unsigned)d->mul_rs);
            d->cycles += (known & rs) ? arm9tdmi_mul_m(value[d->mul_rs], d->mul_signed) : MUL_M_BOUND;
            b->n_mul++;
            if (!(known & rs)) b->n_mul_bound++;
        } else if (d->kind == K_COPROCESSOR) {
            coproc_insns++;
        }
        known &= (uint16_t)~d->writes;
        if (d->constant_reg >= 0) {
            known |= reg_bit((unsigned)d->constant_reg);
            value[d->constant_reg] = d->constant;
        }
    }
}

static void block_trans(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
    (void)id;
    translated++;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    struct block *b = calloc(1, sizeof *b);
    struct mem_insn *mems = calloc(n ? n : 1, sizeof *mems);
    struct decoded *ds = calloc(n ? n : 1, sizeof *ds);
    if (!b || !mems || !ds) abort();
    b->vaddr = qemu_plugin_tb_vaddr(tb);
    b->n_insns = (uint32_t)n;
    bool thumb = false;
    decode_block(tb, n, ds, b, &thumb);
    if (thumb) thumb_insns += n;
    uint32_t offset = 0;
    for (size_t i = 0; i < n; i++) {
        const struct decoded *d = &ds[i];
        uint32_t cycles = d->cycles + interlock(ds, i, n);
        if (d->memory) {
            /* charged 1 here (what it costs when its condition fails), the rest when it runs */
            mems[i].offset = offset;
            mems[i].extra = cycles - 1;
            qemu_plugin_register_vcpu_mem_cb(qemu_plugin_tb_get_insn(tb, i), mem_access,
                                             QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_MEM_RW, &mems[i]);
            cycles = 1;
        } else if (d->pc_write && d->conditional && i + 1 == n) {
            b->taken_extra = cycles - 1;
            cycles = 1;
        }
        offset += cycles;
    }
    b->static_cycles = offset;
    const uint64_t last_end = n ? qemu_plugin_insn_vaddr(qemu_plugin_tb_get_insn(tb, n - 1)) +
                                      qemu_plugin_insn_size(qemu_plugin_tb_get_insn(tb, n - 1))
                                : b->vaddr;
    b->fallthrough = last_end;
    const uint32_t first = (uint32_t)(b->vaddr >> LINE_SHIFT);
    const uint32_t last = (uint32_t)((last_end - 1) >> LINE_SHIFT);
    b->first_line = first;
    b->n_lines = n ? last - first + 1 : 0;
    free(ds);
    qemu_plugin_register_vcpu_tb_exec_cb(tb, block_exec, QEMU_PLUGIN_CB_NO_REGS, b);
}

/* ---- marks and output ---- */
struct mark {
    uint64_t label, insns;
    uint64_t cycles[MAX_TIMINGS];
};
static struct mark *marks;
static size_t n_marks, cap_marks;
static char *out_path;

static void on_syscall(qemu_plugin_id_t id, unsigned int vcpu, int64_t num, uint64_t a1,
                       uint64_t a2, uint64_t a3, uint64_t a4, uint64_t a5, uint64_t a6,
                       uint64_t a7, uint64_t a8)
{
    (void)id; (void)vcpu; (void)a3; (void)a4; (void)a5; (void)a6; (void)a7; (void)a8;
    if (num != ARM_NR_GETPID || (uint32_t)a1 != MARK_MAGIC) return;
    if (n_marks == cap_marks) {
        cap_marks = cap_marks ? cap_marks * 2 : 4096;
        marks = realloc(marks, cap_marks * sizeof *marks);
        if (!marks) abort();
    }
    struct mark *m = &marks[n_marks++];
    m->label = (uint32_t)a2;
    m->insns = executed;
    for (unsigned v = 0; v < n_timings; v++) m->cycles[v] = bus[v].clock;
}

static void at_exit(qemu_plugin_id_t id, void *userdata)
{
    (void)id; (void)userdata;
    FILE *f = out_path ? fopen(out_path, "w") : NULL;
    if (!f) f = stderr;
    fprintf(f, "arm920t_cycles: total %llu instructions, %llu blocks translated, %zu marks\n",
            (unsigned long long)executed, (unsigned long long)translated, n_marks);
    fprintf(f, "caches: instruction %llu lines fetched, %llu missed; data %llu accesses, %llu missed "
               "(read misses fill, write misses buffered)\n",
            (unsigned long long)icache.accesses, (unsigned long long)icache.misses,
            (unsigned long long)dcache.accesses, (unsigned long long)dcache.misses);
    fprintf(f, "translated: %llu coprocessor, %llu Thumb instructions\n",
            (unsigned long long)coproc_insns, (unsigned long long)thumb_insns);
    fprintf(f, "multiplies run: %llu, of which %llu with an unknown operand charged at full length "
               "(at most %d cycles more than the shortest)\n",
            (unsigned long long)executed_mul, (unsigned long long)executed_mul_bound, MUL_M_BOUND - 1);
    for (unsigned v = 0; v < n_timings; v++)
        fprintf(f, "fill %llu, write %llu: %llu cycles (%llu waiting for fills, %llu for the write buffer)\n",
                (unsigned long long)bus[v].fill, (unsigned long long)bus[v].write,
                (unsigned long long)bus[v].clock, (unsigned long long)bus[v].fill_stall,
                (unsigned long long)bus[v].wb_stall);
    for (size_t i = 0; i < n_marks; i++) {
        fprintf(f, "mark %llu %llu %llu", (unsigned long long)marks[i].label,
                (unsigned long long)marks[i].insns,
                (unsigned long long)(i ? marks[i].insns - marks[i - 1].insns : marks[i].insns));
        for (unsigned v = 0; v < n_timings; v++) fprintf(f, " %llu", (unsigned long long)marks[i].cycles[v]);
        fputc('\n', f);
    }
    if (f != stderr) fclose(f);
}

/* Reads "A:B:..." into OUT (at most MAX_TIMINGS values, each MIN..10000); returns the count,
   or 0 if S is not such a list. */
static unsigned parse_list(const char *s, uint64_t *out, unsigned long min)
{
    unsigned n = 0;
    while (*s) {
        char *end;
        const unsigned long v = strtoul(s, &end, 10);
        if (end == s || v < min || v > 10000 || n == MAX_TIMINGS) return 0;
        out[n++] = v;
        s = end;
        if (*s == ':') s++;
        else if (*s) return 0;
    }
    return n;
}

EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc, char **argv)
{
    if (info->version.cur < 1 || info->version.min > 1) {
        fprintf(stderr, "arm920t_cycles: QEMU plugin API %d..%d, this plugin is for 1\n",
                info->version.min, info->version.cur);
        return -1;
    }
    uint64_t fills[MAX_TIMINGS] = {16, 24, 40}, writes[MAX_TIMINGS];
    unsigned n_writes = 0;
    unsigned long seed = 1;
    for (int i = 0; i < argc; i++) {
        if (strncmp(argv[i], "out=", 4) == 0) {
            out_path = strdup(argv[i] + 4);
        } else if (strncmp(argv[i], "fill=", 5) == 0) {
            n_timings = parse_list(argv[i] + 5, fills, 8 * BUS_CYCLES_PER_WORD);
            if (!n_timings) {
                fprintf(stderr, "arm920t_cycles: fill=A:B:... takes up to %d costs of at least %d cycles\n",
                        MAX_TIMINGS, 8 * BUS_CYCLES_PER_WORD);
                return -1;
            }
        } else if (strncmp(argv[i], "write=", 6) == 0) {
            n_writes = parse_list(argv[i] + 6, writes, 1);
            if (!n_writes) {
                fprintf(stderr, "arm920t_cycles: write=A:B:... takes up to %d costs of at least 1 cycle\n",
                        MAX_TIMINGS);
                return -1;
            }
        } else if (strncmp(argv[i], "seed=", 5) == 0) {
            seed = strtoul(argv[i] + 5, NULL, 0);
        } else {
            fprintf(stderr, "arm920t_cycles: unknown argument %s\n", argv[i]);
            return -1;
        }
    }
    if (n_writes && n_writes != n_timings) {
        fprintf(stderr, "arm920t_cycles: write= names %u costs for %u fills\n", n_writes, n_timings);
        return -1;
    }
    for (unsigned v = 0; v < n_timings; v++) {
        bus[v].fill = fills[v];
        bus[v].write = n_writes ? writes[v] : fills[v] - (8 - 1) * BUS_CYCLES_PER_WORD;
    }
    /* the two caches draw different sequences from the one seed */
    if (!cache_init(&icache, (uint32_t)seed, false) || !cache_init(&dcache, (uint32_t)seed * 2 + 1, true))
        return -1;
    qemu_plugin_register_vcpu_tb_trans_cb(id, block_trans);
    qemu_plugin_register_vcpu_syscall_cb(id, on_syscall);
    qemu_plugin_register_atexit_cb(id, at_exit, NULL);
    return 0;
}

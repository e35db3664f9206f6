// Schoolbook product and square for x86-64 with bmi2 and adx, each one routine for all its rows.
//
// A row adds a · b[j] into r at limb j. mulx multiplies without touching the flags; adox adds
// the high half of each limb product to the low half of the next on OF, and adcx adds that to
// the limb of r on CF, so the two carry chains of a row run side by side. The loop takes four
// limbs a step and counts an index up to zero with lea and jrcxz, which leave both flags alone.
// A row whose length is not a multiple of four enters the loop at the slot that makes it one
// (the index starts that many slots early), so the n mod 4 limbs cost no code of their own; the
// slot is chosen with test, which also clears CF and OF for the new row. The first row has
// nothing of r to add and runs a loop of its own.
//
// The square adds the products a[i]·a[j] with i < j as rows of shrinking length, then doubles
// them and adds the squares a[i]^2 on the diagonal in one more pass over r, in the same routine.
// Up to 8 limbs, where a row's setup and loop would cost about as much as its products, it runs
// in straight lines, one for each length; up to 36, each row jumps into a row unrolled in full.
//
// The routines follow the System V calling convention on every target (the C++ side declares
// them sysv_abi, vln/nat/x86_64/basecase.hpp); what only ELF knows stands under __ELF__. Registers in
// both routines: rdx the multiplier limb, rcx the index (counting up to 0), rsi the end of the
// multiplicand, r9 the end of the current row of r, r11 the low half of each product, rbx and
// r12 the high halves in turn, eax the entry slot of a row.

#ifdef __ELF__
#define VLN_FUNCTION(name) .globl name; .hidden name; .type name, @function; name:
#define VLN_END(name) .size name, .-name
// A table of jump targets, each in a read-only section of its own.
#define VLN_TABLE(name) .section .rodata.name, "a", @progbits
#else
#define VLN_FUNCTION(name) .globl name; name:
#define VLN_END(name)
#define VLN_TABLE(name) .section .rdata, "dr"
#endif

// Where the build protects indirect branches (-fcf-protection, __CET__ bit 0), every place that
// an indirect jump or call reaches begins with endbr64: the entry points and every target in the
// tables of jump targets, which are all the jumps computed here. The property note at the end
// says so then, and not otherwise.
#if defined(__CET__) && (__CET__ & 1)
#define VLN_LANDING endbr64
#else
#define VLN_LANDING
#endif

// The longest square whose rows are unrolled in full, and the positions of those rows (0 to
// VLN_SQR_UNROLLED - 1). Against the rows' loop the unrolled rows gain up to 9 % at 33 to 36
// limbs and lose up to 20 % at 37 to 40 (paired timings of both builds), so they stop at 36.
#define VLN_SQR_UNROLLED 36
#define VLN_POSITIONS 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, \
  20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35

	.text

// rbx and r12 belong to the caller: kept on the stack, with the unwinder told.
	.macro vln_save
	push %rbx
	.cfi_adjust_cfa_offset 8
	.cfi_rel_offset %rbx, 0
	push %r12
	.cfi_adjust_cfa_offset 8
	.cfi_rel_offset %r12, 0
	.endm
	.macro vln_restore_return
	pop %r12
	.cfi_adjust_cfa_offset -8
	.cfi_restore %r12
	pop %rbx
	.cfi_adjust_cfa_offset -8
	.cfi_restore %rbx
	ret
	.endm

// Jumps to slot \s (0 to 3, in eax) of the loop at labels \l0..\l3, with CF = OF = 0.
	.macro vln_enter l0, l1, l2, l3
	test $1, %al
	jnz 71f
	test $2, %al
	jz \l0
	jmp \l2
71:	test $2, %al
	jz \l1
	jmp \l3
	.endm

// Sets up a row of length -%r10 (r10 negative): eax := its slot, rcx := the start index.
	.macro vln_row_start
	mov %r10d, %eax
	and $3, %eax
	mov %r10, %rcx
	sub %rax, %rcx
	xor %ebx, %ebx
	xor %r12d, %r12d
	.endm

// The first row: r9[rcx..0) := rsi[rcx..0) · rdx, the top limb into (r9); its loop, entered at
// one of its slots \p\()0..\p\()3 with CF = 0.
	.macro vln_mul1_loop p
	.p2align 4
\p\()0:	mulx (%rsi,%rcx,8), %r11, %r12
	adcx %rbx, %r11
	mov %r11, (%r9,%rcx,8)
\p\()1:	mulx 8(%rsi,%rcx,8), %r11, %rbx
	adcx %r12, %r11
	mov %r11, 8(%r9,%rcx,8)
\p\()2:	mulx 16(%rsi,%rcx,8), %r11, %r12
	adcx %rbx, %r11
	mov %r11, 16(%r9,%rcx,8)
\p\()3:	mulx 24(%rsi,%rcx,8), %r11, %rbx
	adcx %r12, %r11
	mov %r11, 24(%r9,%rcx,8)
	lea 4(%rcx), %rcx
	jrcxz 72f
	jmp \p\()0
72:	adc $0, %rbx
	mov %rbx, (%r9)
	.endm

// A later row: r9[rcx..0) += rsi[rcx..0) · rdx, the top limb into (r9); its loop, entered at
// one of its slots \p\()0..\p\()3 with CF = OF = 0.
	.macro vln_addmul1_loop p
	.p2align 4
\p\()0:	mulx (%rsi,%rcx,8), %r11, %r12
	adox %rbx, %r11
	adcx (%r9,%rcx,8), %r11
	mov %r11, (%r9,%rcx,8)
\p\()1:	mulx 8(%rsi,%rcx,8), %r11, %rbx
	adox %r12, %r11
	adcx 8(%r9,%rcx,8), %r11
	mov %r11, 8(%r9,%rcx,8)
\p\()2:	mulx 16(%rsi,%rcx,8), %r11, %r12
	adox %rbx, %r11
	adcx 16(%r9,%rcx,8), %r11
	mov %r11, 16(%r9,%rcx,8)
\p\()3:	mulx 24(%rsi,%rcx,8), %r11, %rbx
	adox %r12, %r11
	adcx 24(%r9,%rcx,8), %r11
	mov %r11, 24(%r9,%rcx,8)
	lea 4(%rcx), %rcx
	jrcxz 73f
	jmp \p\()0
73:	mov $0, %r11d
	adox %r11, %rbx
	adcx %r11, %rbx
	mov %rbx, (%r9)
	.endm

// Products of up to 7 limbs by up to as many, in straight lines, one for each pair of lengths
// (n, m), entered through a table: the running row stays in registers, so no row waits for the
// one before it to pass through memory, and there is no index, loop or slot. Column c of r is
// held in register c mod (n + 1) (rax, r8, r9, r10, r12 to r15) until its last product is in;
// the high halves alternate between rbx and rbp, each low half of a later row goes through r11.
// Calls \m with \args and the register of column \c.
	.macro vln_mf_col c, n, m, args:vararg
	.if ((\c) % ((\n) + 1)) == 0
	\m \args, %rax
	.elseif ((\c) % ((\n) + 1)) == 1
	\m \args, %r8
	.elseif ((\c) % ((\n) + 1)) == 2
	\m \args, %r9
	.elseif ((\c) % ((\n) + 1)) == 3
	\m \args, %r10
	.elseif ((\c) % ((\n) + 1)) == 4
	\m \args, %r12
	.elseif ((\c) % ((\n) + 1)) == 5
	\m \args, %r13
	.elseif ((\c) % ((\n) + 1)) == 6
	\m \args, %r14
	.else
	\m \args, %r15
	.endif
	.endm
	.macro vln_mf_op insn, src, reg
	\insn \src, \reg
	.endm
	.macro vln_mf_mulx off, hi, reg
	mulx \off(%rsi), \reg, \hi
	.endm
	.macro vln_mf_store off, reg
	mov \reg, \off(%rdi)
	.endm

// The first row from product \k on: column k := the low half of a[k]·b[0] plus the high half
// before it, on CF.
	.macro vln_mf_first k, n
	.if (\k) < (\n)
	.if ((\k) % 2) == 0
	vln_mf_col \k, \n, vln_mf_mulx, 8*(\k), %rbx
	.if (\k)
	vln_mf_col \k, \n, vln_mf_op, adcx, %rbp
	.endif
	.else
	vln_mf_col \k, \n, vln_mf_mulx, 8*(\k), %rbp
	vln_mf_col \k, \n, vln_mf_op, adcx, %rbx
	.endif
	vln_mf_first (\k+1), \n
	.endif
	.endm

// Row \j from product \k on: column j+k += the low half of a[k]·b[j] plus the high half before
// it (on OF), on CF.
	.macro vln_mf_products j, k, n
	.if (\k) < (\n)
	.if ((\k) % 2) == 0
	mulx 8*(\k)(%rsi), %r11, %rbx
	.if (\k)
	adox %rbp, %r11
	.endif
	.else
	mulx 8*(\k)(%rsi), %r11, %rbp
	adox %rbx, %r11
	.endif
	vln_mf_col (\j)+(\k), \n, vln_mf_op, adcx, %r11
	vln_mf_products \j, (\k+1), \n
	.endif
	.endm

// The end of row \j: column j+n := its last high half and the carries (CF, and OF unless it is
// the first row); column j is complete and goes into r.
	.macro vln_mf_top j, n, first
	mov $0, %r11d
	.if ((\n) - 1) % 2 == 0
	.if (\first) == 0
	adox %r11, %rbx
	.endif
	adcx %r11, %rbx
	vln_mf_col (\j)+(\n), \n, vln_mf_op, mov, %rbx
	.else
	.if (\first) == 0
	adox %r11, %rbp
	.endif
	adcx %r11, %rbp
	vln_mf_col (\j)+(\n), \n, vln_mf_op, mov, %rbp
	.endif
	vln_mf_col \j, \n, vln_mf_store, 8*(\j)
	.endm

// Rows \j to \m-1, each with CF = OF = 0 to start.
	.macro vln_mf_rows j, n, m
	.if (\j) < (\m)
	mov 8*(\j)(%rcx), %rdx
	xor %r11d, %r11d
	vln_mf_products \j, 0, \n
	vln_mf_top \j, \n, 0
	vln_mf_rows (\j+1), \n, \m
	.endif
	.endm

// Columns \c to \end-1 into r.
	.macro vln_mf_stores c, end, n
	.if (\c) < (\end)
	vln_mf_col \c, \n, vln_mf_store, 8*(\c)
	vln_mf_stores (\c+1), \end, \n
	.endif
	.endm

	.macro vln_mf_push reg
	push \reg
	.cfi_adjust_cfa_offset 8
	.cfi_rel_offset \reg, 0
	.endm
	.macro vln_mf_pop reg
	pop \reg
	.cfi_adjust_cfa_offset -8
	.cfi_restore \reg
	.endm

// The caller's registers that the columns of rows of \n limbs and the high halves take.
	.macro vln_mf_save n
	vln_mf_push %rbx
	vln_mf_push %rbp
	.if (\n) >= 4
	vln_mf_push %r12
	.endif
	.if (\n) >= 5
	vln_mf_push %r13
	.endif
	.if (\n) >= 6
	vln_mf_push %r14
	.endif
	.if (\n) >= 7
	vln_mf_push %r15
	.endif
	.endm
	.macro vln_mf_restore n
	.if (\n) >= 7
	vln_mf_pop %r15
	.endif
	.if (\n) >= 6
	vln_mf_pop %r14
	.endif
	.if (\n) >= 5
	vln_mf_pop %r13
	.endif
	.if (\n) >= 4
	vln_mf_pop %r12
	.endif
	vln_mf_pop %rbp
	vln_mf_pop %rbx
	.endm

// r[0..n+m) := a[0..n) · b[0..m), b in rcx.
	.macro vln_mf_product n, m
	.p2align 4
.Lvln_mf_\n\m:
	.cfi_startproc
	VLN_LANDING
	vln_mf_save \n
	mov (%rcx), %rdx
	xor %r11d, %r11d
	vln_mf_first 0, \n
	vln_mf_top 0, \n, 1
	vln_mf_rows 1, \n, \m
	vln_mf_stores \m, (\m)+(\n), \n
	vln_mf_restore \n
	ret
	.cfi_endproc
	.endm

	.irp n, 1, 2, 3, 4, 5, 6, 7
	.irp m, 1, 2, 3, 4, 5, 6, 7
	.if \m <= \n
	vln_mf_product \n, \m
	.endif
	.endr
	.endr

// The offsets of the products (n, m) from the table, at 4·(7·(n-1) + m-1); m > n has none.
	VLN_TABLE(vln_mf_table)
	.p2align 2
.Lvln_mf_table:
	.irp n, 1, 2, 3, 4, 5, 6, 7
	.irp m, 1, 2, 3, 4, 5, 6, 7
	.if \m <= \n
	.long .Lvln_mf_\n\m - .Lvln_mf_table
	.else
	.long 0
	.endif
	.endr
	.endr
	.text

// Products of a long operand by a piece of up to 7 limbs in the same registers: a piece c of n
// limbs times a of any length, row j being a[j] · c, so that the running row again stays in
// registers. The rows go n + 1 to a round of the loop, which brings the columns back to their
// registers; the first row comes before the loop. With \add, r[0..an) holds a number to add in
// (each row's first column takes its limb on OF); otherwise r is only written.
// Row \t of a round from product \k on, its multiplier at 8·t(rcx) and its columns at 8·t(rdi).
	.macro vln_mr_products t, k, n, add
	.if (\k) < (\n)
	.if ((\k) % 2) == 0
	mulx 8*(\k)(%rsi), %r11, %rbx
	.if (\k)
	adox %rbp, %r11
	.elseif \add
	adox 8*(\t)(%rdi), %r11
	.endif
	.else
	mulx 8*(\k)(%rsi), %r11, %rbp
	adox %rbx, %r11
	.endif
	vln_mf_col (\t)+(\k), \n, vln_mf_op, adcx, %r11
	vln_mr_products \t, (\k+1), \n, \add
	.endif
	.endm

// Row \t of a round; after it, the product ends where a's last limb was its multiplier: the
// columns still in registers go into r and the routine returns.
	.macro vln_mr_row t, n, add
	mov 8*(\t)(%rcx), %rdx
	xor %r11d, %r11d
	vln_mr_products \t, 0, \n, \add
	vln_mf_top \t, \n, 0
	lea 8*(\t)(%rcx), %r11
	cmp (%rsp), %r11
	jne 1f
	.cfi_remember_state
	vln_mf_stores (\t)+1, (\t)+(\n)+1, \n
	vln_mr_return \n
	.cfi_restore_state
1:
	.endm

	.macro vln_mr_rows t, n, add
	.if (\t) <= (\n)+1
	vln_mr_row \t, \n, \add
	vln_mr_rows (\t+1), \n, \add
	.endif
	.endm

	.macro vln_mr_return n
	add $8, %rsp
	.cfi_adjust_cfa_offset -8
	vln_mf_restore \n
	ret
	.endm

// r[0..an+n) := a[0..an) · c[0..n) (+ r[0..an) with \add); rsi = c, rcx = a, r8 = an. The
// address of a's last limb is kept on the stack.
	.macro vln_mr_product n, add
	.p2align 4
.Lvln_mr_\n\add:
	.cfi_startproc
	VLN_LANDING
	vln_mf_save \n
	lea -8(%rcx,%r8,8), %r11
	push %r11
	.cfi_adjust_cfa_offset 8
	.if \add
	vln_mf_zero 0, \n
	.endif
	mov (%rcx), %rdx
	xor %r11d, %r11d
	.if \add
	vln_mr_products 0, 0, \n, 1
	vln_mf_top 0, \n, 0
	.else
	vln_mf_first 0, \n
	vln_mf_top 0, \n, 1
	.endif
	cmp (%rsp), %rcx
	jne 2f
	.cfi_remember_state
	vln_mf_stores 1, (\n)+1, \n
	vln_mr_return \n
	.cfi_restore_state
	.p2align 4
2:	vln_mr_rows 1, \n, \add
	lea 8*((\n)+1)(%rcx), %rcx
	lea 8*((\n)+1)(%rdi), %rdi
	jmp 2b
	.cfi_endproc
	.endm

// Columns \c to \n-1 := 0.
	.macro vln_mf_zero c, n
	.if (\c) < (\n)
	vln_mf_col \c, \n, vln_mf_op, mov, $0
	vln_mf_zero (\c+1), \n
	.endif
	.endm

	.irp n, 1, 2, 3, 4, 5, 6, 7
	vln_mr_product \n, 0
	vln_mr_product \n, 1
	.endr

// The offsets of the pieces' products (n, add) from the table, at 4·(2·(n-1) + add).
	VLN_TABLE(vln_mr_table)
	.p2align 2
.Lvln_mr_table:
	.irp n, 1, 2, 3, 4, 5, 6, 7
	.long .Lvln_mr_\n\()0 - .Lvln_mr_table
	.long .Lvln_mr_\n\()1 - .Lvln_mr_table
	.endr
	.text

// void vln_amd64_mul_rows(r = rdi, c = rsi, n = rdx, a = rcx, an = r8, add = r9), 1 <= n <= 7,
// an >= 1, add 0 or 1: r[0..an+n) := a · c, plus r[0..an) where add is 1.
	.p2align 5
VLN_FUNCTION(vln_amd64_mul_rows)
	.cfi_startproc
	VLN_LANDING
	lea -2(%r9,%rdx,2), %r9
	lea .Lvln_mr_table(%rip), %rax
	movslq (%rax,%r9,4), %r9
	add %rax, %r9
	jmp *%r9
	.cfi_endproc
VLN_END(vln_amd64_mul_rows)

// Every row of a product has the multiplicand's length and so the same slot: the slot is chosen
// once, and each of four copies of the rows (\k, the slot) enters its loop there directly.
// The first row of slot \k, then the later rows of the same copy.
	.macro vln_mb_first k
	vln_mul1_loop .Lvln_mb_m\k\()_
	dec %r8
	jnz .Lvln_mb_row\k
	jmp .Lvln_mb_done
	.endm

// The later rows of slot \k: row j ends at r9, its multiplier b[j] at rdi.
	.macro vln_mb_rows k
.Lvln_mb_row\k:
	lea 8(%r9), %r9
	lea 8(%rdi), %rdi
	mov (%rdi), %rdx
	lea -\k(%r10), %rcx
	xor %ebx, %ebx
	xor %r12d, %r12d
	.if \k
	jmp .Lvln_mb_a\k\()_\k
	.endif
	vln_addmul1_loop .Lvln_mb_a\k\()_
	dec %r8
	jnz .Lvln_mb_row\k
	jmp .Lvln_mb_done
	.endm

// void vln_amd64_mul_basecase(r = rdi, a = rsi, an = rdx, b = rcx, bn = r8), an >= bn >= 1.
// Row j ends at r + an + j; r8 counts the rows left, rdi walks b.
	.p2align 5
VLN_FUNCTION(vln_amd64_mul_basecase)
	.cfi_startproc
	VLN_LANDING
	cmp $7, %rdx
	ja 1f
	lea (,%rdx,8), %r9
	sub %rdx, %r9
	add %r8, %r9
	lea .Lvln_mf_table(%rip), %rax
	movslq -32(%rax,%r9,4), %r9
	add %rax, %r9
	jmp *%r9
1:	vln_save
	lea (%rdi,%rdx,8), %r9
	mov %rcx, %rdi
	lea (%rsi,%rdx,8), %rsi
	mov %rdx, %r10
	neg %r10
	mov (%rdi), %rdx
	vln_row_start
	vln_enter .Lvln_mb_m0_0, .Lvln_mb_m1_1, .Lvln_mb_m2_2, .Lvln_mb_m3_3
	vln_mb_first 0
	vln_mb_first 1
	vln_mb_first 2
	vln_mb_first 3
	vln_mb_rows 0
	vln_mb_rows 1
	vln_mb_rows 2
	vln_mb_rows 3
.Lvln_mb_done:
	vln_restore_return
	.cfi_endproc
VLN_END(vln_amd64_mul_basecase)

// The rows of a square of n > 36 limbs. Row i has length L = n-1-i (r10 = -L) and enters its
// loop at slot (-L) mod 4, one more than the row before it; so each of four copies of a row runs
// one slot and falls into the next, and no row spends a branch choosing its slot. Copy \k:
	.macro vln_sqr_row k
.Lvln_sb_row\k:
	inc %r10
	jz .Lvln_sb_diagonal
	lea 8(%r9), %r9
	mov -8(%rsi,%r10,8), %rdx
	lea -\k(%r10), %rcx
	xor %ebx, %ebx
	xor %r12d, %r12d
	.if \k
	jmp .Lvln_sb_a\k\()_\k
	.endif
	vln_addmul1_loop .Lvln_sb_a\k\()_
	.endm

// The first row of such a square at slot \k, then the later rows from copy \next.
	.macro vln_sqr_first k, next
	vln_mul1_loop .Lvln_sb_m\k\()_
	jmp .Lvln_sb_row\next
	.endm

// Position \p of a later row unrolled in full over \u positions, at limb p-\u from the ends of
// a (rsi) and of the row (r9); high halves in r12 at even positions, rbx at odd. A row of length
// L enters at position \u-L, through the table vln_su_table. Every displacement is 32 bits wide
// (the shorter forms measured no faster).
	.macro vln_su_position p, u
	.if (\p) < (\u)
.Lvln_su_a\p:
	VLN_LANDING
	.if ((\p) % 2) == 0
	{disp32} mulx -8*((\u)-(\p))(%rsi), %r11, %r12
	adox %rbx, %r11
	{disp32} adcx -8*((\u)-(\p))(%r9), %r11
	{disp32} mov %r11, -8*((\u)-(\p))(%r9)
	.else
	{disp32} mulx -8*((\u)-(\p))(%rsi), %r11, %rbx
	adox %r12, %r11
	{disp32} adcx -8*((\u)-(\p))(%r9), %r11
	{disp32} mov %r11, -8*((\u)-(\p))(%r9)
	.endif
	.endif
	.endm

// Position \p of the first row the same way, storing its products; its table is
// vln_su_first_table.
	.macro vln_su_first_position p, u
	.if (\p) < (\u)
.Lvln_su_f\p:
	VLN_LANDING
	.if ((\p) % 2) == 0
	{disp32} mulx -8*((\u)-(\p))(%rsi), %r11, %r12
	adcx %rbx, %r11
	{disp32} mov %r11, -8*((\u)-(\p))(%r9)
	.else
	{disp32} mulx -8*((\u)-(\p))(%rsi), %r11, %rbx
	adcx %r12, %r11
	{disp32} mov %r11, -8*((\u)-(\p))(%r9)
	.endif
	.endif
	.endm

// The table \name of the \u positions \at\()0... of a row, its base \name\()_end after the
// last entry: a row of length L enters at the entry 4·L bytes before it.
	.macro vln_su_table name, at, u
	VLN_TABLE(\name)
	.p2align 2
	.irp p, VLN_POSITIONS
	.if \p < \u
	.long \at\p - .L\name\()_end
	.endif
	.endr
.L\name\()_end:
	.endm

// Squares of a fixed length \n in straight lines, each offset known when assembled: no index, no
// loop, no slot, and only the caller's scratch registers. The rows keep r10 = 0, the multiplier
// in rdx, each low half in r11 and the high halves in r8 and r9 in turn.
// One product a[\i]·a[\j] at limb \i+\j: its low half and the high half before it (\prev) into r
// (on CF in the first row; on OF, with r's limb on CF, in later ones); its high half into \hi.
	.macro vln_sqf_product i, j, first, hi, prev
	mulx 8*(\j)(%rsi), %r11, \hi
	.if \first
	adcx \prev, %r11
	.else
	adox \prev, %r11
	adcx 8*((\i)+(\j))(%rdi), %r11
	.endif
	mov %r11, 8*((\i)+(\j))(%rdi)
	.endm

// The products a[\i]·a[\j..\n) of row \i.
	.macro vln_sqf_products i, j, n, first
	.if (\j) < (\n)
	.if ((\j)-(\i)) & 1
	vln_sqf_product \i, \j, \first, %r8, %r9
	.else
	vln_sqf_product \i, \j, \first, %r9, %r8
	.endif
	vln_sqf_products \i, (\j+1), \n, \first
	.endif
	.endm

// Rows \i to \n-2: row i is a[i]·a[i+1..n) at limb 2i+1, its top limb stored at i+n.
	.macro vln_sqf_rows i, n
	.if (\i) < (\n)-1
	mov 8*(\i)(%rsi), %rdx
	xor %r9d, %r9d
	vln_sqf_products \i, (\i+1), \n, ((\i) == 0)
	.if ((\n)-1-(\i)) & 1
	vln_sqf_top \i, \n, %r8
	.else
	vln_sqf_top \i, \n, %r9
	.endif
	vln_sqf_rows (\i+1), \n
	.endif
	.endm

	.macro vln_sqf_top i, n, hi
	.if (\i) == 0
	adc $0, \hi
	.else
	adox %r10, \hi
	adcx %r10, \hi
	.endif
	mov \hi, 8*((\i)+(\n))(%rdi)
	.endm

// r := 2r + the squares a[k]^2 at limb 2k, from k = \k on: r doubled on CF, the squares added on
// OF, as in the diagonal pass below.
	.macro vln_sqf_squares k, n
	mov 8*(\k)(%rsi), %rdx
	mulx %rdx, %rcx, %rdx
	mov (16*(\k))(%rdi), %rax
	adcx %rax, %rax
	adox %rcx, %rax
	mov %rax, (16*(\k))(%rdi)
	.if (\k) < (\n)-1
	mov (16*(\k)+8)(%rdi), %rax
	adcx %rax, %rax
	adox %rdx, %rax
	mov %rax, (16*(\k)+8)(%rdi)
	vln_sqf_squares (\k+1), \n
	.else
	adcx %r10, %rdx
	adox %r10, %rdx
	mov %rdx, (16*(\k)+8)(%rdi)
	.endif
	.endm

// r[0..2n) := a[0..n)^2 for n = \n; the label .Lvln_sb_\n.
	.macro vln_sqr_fixed n
.Lvln_sb_\n:
	VLN_LANDING
	xor %r10d, %r10d
	vln_sqf_rows 0, \n
	mov (%rsi), %rdx
	mulx %rdx, %rax, %rcx
	mov %rax, (%rdi)
	mov 8(%rdi), %rax
	xor %r9d, %r9d
	adcx %rax, %rax
	adox %rcx, %rax
	mov %rax, 8(%rdi)
	vln_sqf_squares 1, \n
	ret
	.endm

// void vln_amd64_sqr_basecase(r = rdi, a = rsi, n = rdx), n >= 1.
// Up to 4 limbs in straight lines: the products a[i]·a[j], i < j, summed into t[1..2n-1) in
// registers (t1 and t2 of 4 limbs parked in r), then doubled on CF while the squares a[i]^2
// come in on OF; 5 to 8 limbs by vln_sqr_fixed. From 9 limbs, rows: row i, a[i] · a[i+1..n),
// ends at r + n + i; up to 36 limbs each row jumps into a row unrolled in full, beyond that the
// first row loops and the later ones run in four copies of their loop. The diagonal pass then
// takes four limbs of r a step (rdi) and two of a (index rcx from -n, one early and entering at
// the second half when n is odd).
	.p2align 5
VLN_FUNCTION(vln_amd64_sqr_basecase)
	.cfi_startproc
	VLN_LANDING
	cmp $4, %rdx
	ja .Lvln_sb_fixed
	je .Lvln_sb_4
	cmp $2, %rdx
	ja .Lvln_sb_3
	je .Lvln_sb_2
	mov (%rsi), %rdx
	mulx %rdx, %rax, %rdx
	mov %rax, (%rdi)
	mov %rdx, 8(%rdi)
	ret
.Lvln_sb_2:
	mov (%rsi), %rdx
	mulx 8(%rsi), %r8, %r9
	mulx %rdx, %rax, %rcx
	mov %rax, (%rdi)
	mov 8(%rsi), %rdx
	mulx %rdx, %r10, %r11
	xor %eax, %eax
	adcx %r8, %r8
	adox %rcx, %r8
	mov %r8, 8(%rdi)
	adcx %r9, %r9
	adox %r10, %r9
	mov %r9, 16(%rdi)
	adcx %rax, %r11
	adox %rax, %r11
	mov %r11, 24(%rdi)
	ret
.Lvln_sb_3:
	mov (%rsi), %rdx
	mulx 8(%rsi), %r8, %r9
	mulx 16(%rsi), %rax, %r10
	add %rax, %r9
	adc $0, %r10
	mov 8(%rsi), %rdx
	mulx 16(%rsi), %rax, %r11
	add %rax, %r10
	adc $0, %r11
	mov (%rsi), %rdx
	mulx %rdx, %rax, %rcx
	mov %rax, (%rdi)
	xor %eax, %eax
	adcx %r8, %r8
	adox %rcx, %r8
	mov %r8, 8(%rdi)
	mov 8(%rsi), %rdx
	mulx %rdx, %rcx, %rdx
	adcx %r9, %r9
	adox %rcx, %r9
	mov %r9, 16(%rdi)
	adcx %r10, %r10
	adox %rdx, %r10
	mov %r10, 24(%rdi)
	mov 16(%rsi), %rdx
	mulx %rdx, %rcx, %rdx
	adcx %r11, %r11
	adox %rcx, %r11
	mov %r11, 32(%rdi)
	adcx %rax, %rdx
	adox %rax, %rdx
	mov %rdx, 40(%rdi)
	ret
.Lvln_sb_4:
	mov (%rsi), %rdx
	mulx 8(%rsi), %r8, %r9
	mulx 16(%rsi), %rax, %r10
	mulx 24(%rsi), %rcx, %r11
	add %rax, %r9
	adc %rcx, %r10
	adc $0, %r11
	mov %r8, 8(%rdi)
	mov %r9, 16(%rdi)
	mov 8(%rsi), %rdx
	mulx 16(%rsi), %rax, %rcx
	mulx 24(%rsi), %r8, %r9
	add %rax, %r10
	adc %rcx, %r11
	adc $0, %r9
	add %r8, %r11
	adc $0, %r9
	mov 16(%rsi), %rdx
	mulx 24(%rsi), %rax, %r8
	add %rax, %r9
	adc $0, %r8
	mov (%rsi), %rdx
	mulx %rdx, %rax, %rcx
	mov %rax, (%rdi)
	mov 8(%rdi), %rax
	xor %edx, %edx
	adcx %rax, %rax
	adox %rcx, %rax
	mov %rax, 8(%rdi)
	mov 16(%rdi), %rax
	mov 8(%rsi), %rdx
	mulx %rdx, %rcx, %rdx
	adcx %rax, %rax
	adox %rcx, %rax
	mov %rax, 16(%rdi)
	adcx %r10, %r10
	adox %rdx, %r10
	mov %r10, 24(%rdi)
	mov 16(%rsi), %rdx
	mulx %rdx, %rcx, %rdx
	adcx %r11, %r11
	adox %rcx, %r11
	mov %r11, 32(%rdi)
	adcx %r9, %r9
	adox %rdx, %r9
	mov %r9, 40(%rdi)
	mov 24(%rsi), %rdx
	mulx %rdx, %rcx, %rdx
	adcx %r8, %r8
	adox %rcx, %r8
	mov %r8, 48(%rdi)
	mov $0, %eax
	adcx %rax, %rdx
	adox %rax, %rdx
	mov %rdx, 56(%rdi)
	ret
.Lvln_sb_fixed:
	cmp $8, %rdx
	ja .Lvln_sb_rows
	lea .Lvln_sb_table(%rip), %rax
	movslq -20(%rax,%rdx,4), %rcx
	add %rax, %rcx
	jmp *%rcx
	VLN_TABLE(vln_sb_table)
	.p2align 2
.Lvln_sb_table:
	.long .Lvln_sb_5 - .Lvln_sb_table
	.long .Lvln_sb_6 - .Lvln_sb_table
	.long .Lvln_sb_7 - .Lvln_sb_table
	.long .Lvln_sb_8 - .Lvln_sb_table
	.text
	vln_sqr_fixed 5
	vln_sqr_fixed 6
	vln_sqr_fixed 7
	vln_sqr_fixed 8
.Lvln_sb_rows:
	vln_save
	mov %rdx, %r8
	lea (%rsi,%rdx,8), %rsi
	lea (%rdi,%rdx,8), %r9
	mov %rdx, %r10
	neg %r10
	mov (%rsi,%r10,8), %rdx
	inc %r10
	cmp $VLN_SQR_UNROLLED, %r8
	ja .Lvln_sb_looped
	lea .Lvln_su_first_table_end(%rip), %rcx
	movslq (%rcx,%r10,4), %r11
	add %rcx, %r11
	xor %ebx, %ebx
	xor %r12d, %r12d
	jmp *%r11
	.irp p, VLN_POSITIONS
	vln_su_first_position \p, VLN_SQR_UNROLLED
	.endr
	adc $0, %rbx
	mov %rbx, (%r9)
	lea .Lvln_su_table_end(%rip), %rcx
.Lvln_su_row:
	inc %r10
	jz .Lvln_sb_diagonal
	lea 8(%r9), %r9
	mov -8(%rsi,%r10,8), %rdx
	movslq (%rcx,%r10,4), %r11
	add %rcx, %r11
	xor %ebx, %ebx
	xor %r12d, %r12d
	jmp *%r11
	.irp p, VLN_POSITIONS
	vln_su_position \p, (VLN_SQR_UNROLLED - 2)
	.endr
	mov $0, %r11d
	adox %r11, %rbx
	adcx %r11, %rbx
	mov %rbx, (%r9)
	jmp .Lvln_su_row
	vln_su_table vln_su_first_table, .Lvln_su_f, VLN_SQR_UNROLLED
	vln_su_table vln_su_table, .Lvln_su_a, (VLN_SQR_UNROLLED - 2)
	.text
.Lvln_sb_looped:
	vln_row_start
	vln_enter .Lvln_sb_m0_0, .Lvln_sb_m1_1, .Lvln_sb_m2_2, .Lvln_sb_m3_3
	vln_sqr_first 0, 1
	vln_sqr_first 1, 2
	vln_sqr_first 2, 3
	vln_sqr_first 3, 0
	vln_sqr_row 0
	vln_sqr_row 1
	vln_sqr_row 2
	vln_sqr_row 3
	jmp .Lvln_sb_row0
.Lvln_sb_diagonal:
	movq $0, (%rdi)
	lea (%rdi,%r8,8), %r9
	movq $0, -8(%r9,%r8,8)
	mov %r8, %rcx
	neg %rcx
	test $1, %cl
	jz 2f
	lea -1(%rcx), %rcx
	lea -16(%rdi), %rdi
	jmp 4f
	.p2align 4
2:	mov (%rsi,%rcx,8), %rdx
	mulx %rdx, %r10, %r11
	mov (%rdi), %rbx
	adcx %rbx, %rbx
	mov 8(%rdi), %r12
	adcx %r12, %r12
	adox %r10, %rbx
	adox %r11, %r12
	mov %rbx, (%rdi)
	mov %r12, 8(%rdi)
4:	mov 8(%rsi,%rcx,8), %rdx
	mulx %rdx, %r10, %r11
	mov 16(%rdi), %rbx
	adcx %rbx, %rbx
	mov 24(%rdi), %r12
	adcx %r12, %r12
	adox %r10, %rbx
	adox %r11, %r12
	mov %rbx, 16(%rdi)
	mov %r12, 24(%rdi)
	lea 32(%rdi), %rdi
	lea 2(%rcx), %rcx
	jrcxz 3f
	jmp 2b
3:	vln_restore_return
	.cfi_endproc
VLN_END(vln_amd64_sqr_basecase)

#ifdef __ELF__
// The stack need not be executable.
	.section .note.GNU-stack, "", @progbits
// Where the build protects indirect branches (bit 0, IBT) or returns (bit 1, the shadow stack),
// the property note says so: the endbr64 above, and calls and returns that always pair.
#if defined(__CET__) && (__CET__ & 3)
	.section .note.gnu.property, "a", @note
	.p2align 3
	.long 4                 // the owner's name, "GNU"
	.long 16                // the property
	.long 5                 // NT_GNU_PROPERTY_TYPE_0
	.asciz "GNU"
	.long 0xc0000002        // GNU_PROPERTY_X86_FEATURE_1_AND
	.long 4
	.long (__CET__ & 3)     // GNU_PROPERTY_X86_FEATURE_1_IBT = 1, _SHSTK = 2
	.p2align 3
#endif
#endif

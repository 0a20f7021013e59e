; 漢字の識別子を使うプログラム: ZEB で KANJI.TXT と PROG.ZEB に変換する
	.model	small
	.data
合計	dw	0		; 合計
回数	equ	10
見出し	db	'合計を求めます',0dh,0ah,'$'
	.code
開始:	mov	ax,@data
	mov	ds,ax
	mov	dx,offset 見出し
	mov	ah,9
	int	21h
	call	足し算する
	mov	合計,ax
	call	表示する
	mov	ax,4c00h
	int	21h

足し算する	proc	near
	xor	ax,ax
	mov	cx,回数
ﾙｰﾌﾟ_1:	add	ax,cx
	loop	ﾙｰﾌﾟ_1
	ret
足し算する	endp

表示する	proc	near
	mov	ax,合計
	call	十進数で画面の左上に表示する長い名前
	ret
表示する	endp

十進数で画面の左上に表示する長い名前	proc	near
	ret
十進数で画面の左上に表示する長い名前	endp
	end	開始

; ＭＡＩＮ．ＡＳＭ　メインプログラム
;	画面に合計を表示して終わる

	.model	small
	.stack	100h

	.data
msg	db	'合計 = $'		; 表示する文字列
total	dw	0

	.code
	extrn	print_number:near, add_up:near
start:	mov	ax,@data
	mov	ds,ax
	call	add_up			; 合計を求める
	mov	total,ax
	mov	dx,offset msg
	mov	ah,9
	int	21h
	mov	ax,total
	call	print_number
	mov	ax,4c00h		; 終了
	int	21h
	end	start

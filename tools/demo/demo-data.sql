-- Demo rows on a database the setup tool has prepared (tables, masters and
-- the administrator): departments, users, patients and summaries in every state.
-- :PWHASH is replaced by the hash of the demo password before running.
INSERT INTO "KORU"."M_HOSP" ("HOSPNO","HOSPNM","HOSPKANA","POSTCD","HOSPADR","TEL","FAX") VALUES
 (1,'コル記念病院','ｺﾙｷﾈﾝﾋﾞｮｳｲﾝ','100-0001','東京都千代田区千代田１－１','03-0000-0000','03-0000-0001');
-- A made-up medical institution code and K-code system, so that the FHIR export works in the demo.
INSERT INTO "KORU"."M_SYSTEM" ("CODE","STR1","STR2") VALUES (20,'1311234567','保険医療機関コード'),
  (22,'https://www.koru-hospital.example.jp/fhir/CodeSystem/kcode','手術Kコード体系URI');
INSERT INTO "KORU"."M_KA" ("KACD","KANM","KARNM","DSPKBN") VALUES
 (1,'内科','内',0),(2,'外科','外',0),(3,'整形外科','整',0),(4,'循環器内科','循',0),(9,'旧診療科','旧',1);
INSERT INTO "KORU"."M_USER" ("USERID","PASSW","PASSCDTE","USERKANA","USERNM","JTYP","WOK","SOK","KOK","MNTFLG","COMM","YSTRDTE","YENDDTE","INSDTM","INSUSERID") VALUES
 ('doc1',':PWHASH',NOW(),'ないか たろう','内科　太郎',0,1,1,0,0,'',TO_TIMESTAMP('20000101','YYYYMMDD'),TO_TIMESTAMP('20991231','YYYYMMDD'),NOW(),'demo'),
 ('doc2',':PWHASH',NOW(),'げか はなこ','外科　花子',0,1,1,1,0,'',TO_TIMESTAMP('20000101','YYYYMMDD'),TO_TIMESTAMP('20991231','YYYYMMDD'),NOW(),'demo'),
 ('doc3',':PWHASH',NOW(),'せいけい じろう','整形　次郎',0,1,0,0,0,'',TO_TIMESTAMP('20000101','YYYYMMDD'),TO_TIMESTAMP('20991231','YYYYMMDD'),NOW(),'demo'),
 ('clerk1',':PWHASH',NOW(),'じむ さくら','事務　さくら',1,0,0,0,0,'',TO_TIMESTAMP('20000101','YYYYMMDD'),TO_TIMESTAMP('20991231','YYYYMMDD'),NOW(),'demo');
INSERT INTO "KORU"."M_DRKA" ("USERID","KACD") VALUES ('doc1',1),('doc1',4),('doc2',2),('doc3',3);
INSERT INTO "KORU"."M_KANJA" ("ID","RNO","ACTKBN","KNJKANA","KNJNAME","SEX","BIRTH","POSTCD","ADR1","TEL","DELKBN","INSDTM","INSUSERID") VALUES
 (1001,1,1,'ﾔﾏﾀﾞ ﾊﾅｺ','山田　花子',1,TO_TIMESTAMP('19450312','YYYYMMDD'),'100-0002','東京都千代田区','03-1111-1111',0,NOW(),'demo'),
 (1002,1,0,'ｻﾄｳ ｲﾁﾛｳ','佐藤　一朗',0,TO_TIMESTAMP('19580720','YYYYMMDD'),'150-0001','東京都渋谷区','03-2222-2222',0,NOW(),'demo'),
 (1002,2,1,'ｻﾄｳ ｲﾁﾛｳ','佐藤　一郎',0,TO_TIMESTAMP('19580720','YYYYMMDD'),'150-0001','東京都渋谷区','03-2222-2222',0,NOW(),'demo'),
 (1003,1,1,'ｽｽﾞｷ ｹﾝ','鈴木　健',0,TO_TIMESTAMP('19900101','YYYYMMDD'),'160-0001','東京都新宿区','090-3333-3333',0,NOW(),'demo'),
 (1004,1,1,'ﾀｶﾊｼ ﾐﾁｺ','高橋　美智子',1,TO_TIMESTAMP('19371105','YYYYMMDD'),'170-0001','東京都豊島区','03-4444-4444',0,NOW(),'demo'),
 (1005,1,1,'ｲﾄｳ ｼｮｳﾀ','伊藤　翔太',0,TO_TIMESTAMP('20150415','YYYYMMDD'),'180-0001','東京都武蔵野市','0422-55-5555',0,NOW(),'demo');
INSERT INTO "KORU"."D_KANBYO" ("ID","BNO","RNO","ADDDTE","BKNO","DISTKBN","BYONM","HJIKI","ENDDTE","TENKI","DELKBN","INSDTM","INSUSERID") VALUES
 (1001,1,1,CURRENT_DATE - 40,'20060872',0,'誤嚥性肺炎','20261101',TO_TIMESTAMP('18991230','YYYYMMDD'),1,0,NOW(),'doc1'),
 (1002,1,1,CURRENT_DATE - 60,'20084004',0,'うっ血性心不全','20260900',TO_TIMESTAMP('18991230','YYYYMMDD'),2,0,NOW(),'doc1'),
 (1004,1,1,CURRENT_DATE - 20,'20069597',0,'大腿骨頚部骨折','20261120',TO_TIMESTAMP('18991230','YYYYMMDD'),1,0,NOW(),'doc3');
INSERT INTO "KORU"."D_TAIYOU" ("KNO","VERNO","ACTKBN","DELKBN","KACD","ID","NDTE","TDTE","NSYU","NYUCNT","NYURIYU","NYUBEFKEIKA","NYUKEIKA","TAIJOUHO","TAIYAKU","TAIHOU","SYUDR","TANDR1","WDR","WFLG","WUSERID","WDTM","SFLG","SUSERID","SDTM","KFLG","KUSERID","KDTM","VERDTE","INSDTM","INSUSERID") VALUES
 (1,1,1,0,1,1001,CURRENT_DATE - 40,CURRENT_DATE - 25,1,1,'発熱、咳嗽','3日前より発熱。','抗菌薬で改善。','独歩で退院。','なし','外来で経過観察。','doc1','doc1','doc1',1,'doc1',NOW(),1,'doc2',NOW(),1,'doc2',NOW(),NOW(),NOW(),'doc1'),
 (2,1,0,0,4,1002,CURRENT_DATE - 60,CURRENT_DATE - 45,0,1,'呼吸困難','労作時の息切れ。','利尿薬で改善。','安定。','利尿薬','外来。','doc1','doc1','doc1',1,'doc1',NOW(),1,'doc2',NOW(),1,'doc2',NOW(),NOW(),NOW(),'doc1'),
 (2,2,1,0,4,1002,CURRENT_DATE - 60,CURRENT_DATE - 45,0,1,'呼吸困難（修正）','労作時の息切れ。','利尿薬で改善。','安定。','利尿薬','外来。','doc1','doc1','doc1',1,'doc1',NOW(),0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),TO_TIMESTAMP('18991230','YYYYMMDD'),NOW(),'doc1'),
 (3,1,1,0,3,1004,CURRENT_DATE - 20,CURRENT_DATE - 5,1,2,'転倒','自宅で転倒。','人工骨頭置換術。','リハビリ転院。','鎮痛薬','転院先で継続。','doc3','doc3','doc3',1,'doc3',NOW(),0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),TO_TIMESTAMP('18991230','YYYYMMDD'),NOW(),'clerk1'),
 (4,1,1,0,2,1003,CURRENT_DATE - 10,TO_TIMESTAMP('18991230','YYYYMMDD'),1,1,'右下腹部痛','','','','','','doc2','doc2','doc2',0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),TO_TIMESTAMP('18991230','YYYYMMDD'),NOW(),'doc2'),
 (5,1,0,1,1,1005,CURRENT_DATE - 30,CURRENT_DATE - 28,0,1,'誤登録','','','','','','doc1','doc1','doc1',0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),TO_TIMESTAMP('18991230','YYYYMMDD'),NOW(),'doc1');
-- For 退院サマリ作成状況: one completed within the limit, one completed late, two still open past it.
INSERT INTO "KORU"."D_TAIYOU" ("KNO","VERNO","ACTKBN","DELKBN","KACD","ID","NDTE","TDTE","NSYU","NYUCNT","NYURIYU","SYUDR","TANDR1","WDR","WFLG","WUSERID","WDTM","SFLG","SUSERID","SDTM","KFLG","KUSERID","KDTM","VERDTE","INSDTM","INSUSERID") VALUES
 (6,1,1,0,1,1005,CURRENT_DATE - 70,CURRENT_DATE - 60,0,1,'腹痛','doc1','doc1','doc1',1,'doc1',CURRENT_DATE - 56 + TIME '10:00',1,'doc2',CURRENT_DATE - 55 + TIME '10:00',1,'doc2',CURRENT_DATE - 54 + TIME '10:00',CURRENT_DATE - 54,NOW(),'doc1'),
 (7,1,1,0,3,1002,CURRENT_DATE - 100,CURRENT_DATE - 90,1,2,'腰痛','doc3','doc3','doc3',1,'doc3',CURRENT_DATE - 80 + TIME '10:00',1,'doc2',CURRENT_DATE - 75 + TIME '10:00',1,'doc2',CURRENT_DATE - 70 + TIME '10:00',CURRENT_DATE - 70,NOW(),'doc3'),
 (8,1,1,0,1,1004,CURRENT_DATE - 50,CURRENT_DATE - 35,0,1,'めまい','doc1','doc1','doc1',1,'doc1',CURRENT_DATE - 30 + TIME '10:00',0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),TO_TIMESTAMP('18991230','YYYYMMDD'),NOW(),'doc1'),
 (9,1,1,0,2,1001,CURRENT_DATE - 35,CURRENT_DATE - 20,1,1,'胆石','doc2','doc2','doc2',0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),TO_TIMESTAMP('18991230','YYYYMMDD'),NOW(),'doc2');
INSERT INTO "KORU"."D_TAIBYO" ("KNO","VERNO","BNO","SNO","SNO1","SNO2") VALUES (1,1,1,1,'',''),(2,1,1,1,'',''),(2,2,1,1,'',''),(3,1,1,1,'','');
INSERT INTO "KORU"."D_MESS" ("MESSNO","RUSERID","SUSERID","SDTM","KENMEI","NAIYO","LBLKBN","KFLG","RDELFLG","SDELFLG") VALUES
 (1,'doc1','doc2',NOW(),'承認お願いします','No.3 の承認をお願いします。',1,0,0,0),
 (2,'admin','doc1',NOW(),'ご連絡','利用者登録をお願いします。',0,0,0,0);
